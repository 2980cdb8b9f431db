        INCLUDE "defs.inc"
        MOVLW VALUE
        NOP ; ﻿
