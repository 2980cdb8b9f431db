        ORG 2046
        NOP
        NOP
        NOP
        ORG 2047
        MEM 5
