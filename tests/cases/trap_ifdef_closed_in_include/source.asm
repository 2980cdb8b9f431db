        IFNDEF NOPE
        INCLUDE "close.inc"
        NOP
