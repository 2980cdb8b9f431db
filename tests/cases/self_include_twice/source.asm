; includes itself twice
        INCLUDE "source.asm"
        INCLUDE "source.asm"
