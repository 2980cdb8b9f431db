; A first program: count a register down in a loop, forever.
COUNT   EQU 8
START   MOVLW 255
        MOVWF COUNT
LOOP    DECFSZ COUNT,1
        GOTO LOOP
        GOTO START
