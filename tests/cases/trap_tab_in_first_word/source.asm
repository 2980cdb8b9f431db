        NOP
	RET
        RETLW '	'
