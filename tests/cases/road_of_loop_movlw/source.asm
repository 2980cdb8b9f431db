        ORG 16
LOOP    MOVLW 5
