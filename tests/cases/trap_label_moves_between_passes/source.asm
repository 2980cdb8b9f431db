        IFDEF FAST
        NOP
        ENDIF
HERE    NOP
        GOTO HERE
FAST    EQU 1
