        ADDWF 40
        BANK 40
        PAGE 5
