        NOP
        IFDEF NOPE
        NOP
