; includes itself
        INCLUDE "source.asm"
