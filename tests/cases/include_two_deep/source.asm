; main
        INCLUDE "one.inc"
        MOVLW 3
