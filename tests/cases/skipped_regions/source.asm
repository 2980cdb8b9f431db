; a skipped region is only searched for IFDEF, IFNDEF, ELSE and ENDIF
FLAG    EQU 1
        IFDEF NOTDEFINED
        MOVLW 1, 2, 3, 4, 5, 6 ; many words
        IFNDEF FLAG
        MOVLW 2
        ELSE
        MOVLW 3
        ENDIF
        GOTO 9999
        ENDIF
        IFDEF flag
        MOVLW 4
        ELSE
        MOVLW 5 'unterminated
        ENDIF
        IFNDEF "" FLAG
        MOVLW 6
        ENDIF
