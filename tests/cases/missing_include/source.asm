        MOVLW 1
        INCLUDE "nothere.inc"
        MOVLW 2
