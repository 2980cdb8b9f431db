; every alternative mnemonic in each form it accepts
W       EQU 0
STATUS  EQU 3
C       EQU 0
Z       EQU 2
PCL     EQU 2
CNT     EQU 8
PORT    EQU 6
START   CLRB PORT.3
        DEC CNT
        DECSZ CNT
        INC CNT
        INCSZ CNT
        RET
        RL CNT
        RR CNT
        SB PORT.3
        SETB PORT.3
        SNB PORT.3
        SWAP CNT
        TEST CNT
        CLC
        CLZ
        SC
        SKIP
        SKIP
        ADD W,CNT
        ADD CNT,W
        SUB W,CNT
        SUB CNT,W
        AND W,#$0F
        AND W,CNT
        AND CNT,W
        OR W,#$F0
        OR W,CNT
        OR CNT,W
        XOR W,#255
        XOR W,CNT
        XOR CNT,W
        CLR W
        CLR WDT
        CLR CNT
        JMP PC+W
        JMP W
        JMP START
        NOT W
        NOT CNT
LOOP    MOVSZ W,--CNT
        MOVSZ W,++CNT
        MOV W,M
        MOV W,!MODE
        MOV W,#10
        MOV W,#'A'
        MOV W,/CNT
        MOV W,--CNT
        MOV W,++CNT
        MOV W,<<CNT
        MOV W,>>CNT
        MOV W,<>CNT
        MOV W,CNT-W
        MOV W,CNT
        MOV M,W
        MOV !MODE,W
        MOV !OPTION,W
        MOV !RA,W
        MOV !RB,W
        MOV !RC,W
        MOV M,#3
        MOV CNT,W
        JMP LOOP
        mov w,cnt-w
        mov !rb,w
