        NOLIST
        MOVLW 1 + BAD1
        MOVLW 2
        LIST
        MOVLW 3 + BAD2
; end
