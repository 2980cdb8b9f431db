LOOP    NOP
        INCLUDE "more.inc"
        GOTO LOOP
