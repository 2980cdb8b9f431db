COUNT   EQU 300
        MOVLW 255
        MOVLW 256
        GOTO COUNT
        GOTO 512
FOO     BAR
