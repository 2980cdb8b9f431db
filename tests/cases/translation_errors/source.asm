; translation errors: every one of them is found in pass 2
W       EQU 0
STATUS  EQU 3
C       EQU 0
CNT     EQU 8
        MOV W
        ADD W,#5
        CLC 1,2,3
        MOV W,#256
        SETB CNT.8
        MOV M,#16
        MOV !RA,#5
        MOV !PORT,W
        ADD CNT
        SUB CNT
        AND CNT
        OR CNT
        XOR CNT
        MOVSZ W,CNT
        JMP LATER
        SKIP
LATER   NOT FOO
        CLRB XX.YY
        DEC 40
        MOVLW 300
        MOV W,CNT
