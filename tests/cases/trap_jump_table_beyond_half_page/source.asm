PCL     EQU 2
        ORG 251
        JMP PC+W
        RETLW 1
        RETLW 2
        RETLW 3
        RETLW 4
        GOTO 0
        RETLW 5
        NOP
        RETLW 6
        ORG 765
        JMP PC+W
        RETLW 7
        RETLW 8
        NOP
