N       EQU 1
N       EQU 2
HERE    NOP
HERE    EQU 5
