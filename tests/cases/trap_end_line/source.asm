        NOP
        END     ; done
