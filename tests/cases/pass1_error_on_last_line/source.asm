; fine
        MOVLW 1
        MOVLW 2 + LATER
