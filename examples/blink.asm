; blink.asm - flash an LED on bit 0 of port B, on and off about twice a second
;
;   korvix-asm examples/blink.asm
;
; writes examples/blink.lst and examples/blink.hex. registers.inc, included
; below, is found in the folder of this file.

        INCLUDE "registers.inc"

LED     EQU 0           ; the LED's bit on port B
COUNT1  EQU 8           ; the three counters of the delay loops
COUNT2  EQU 9
COUNT3  EQU 10

        ORG 0
START   MOV W,#0FEh     ; bit 0 of port B an output, the other bits inputs
        MOV !RB,W       ; (this is the TRIS instruction for port B)
        CLR RB          ; LED off to begin with

MAIN    SETB RB.LED     ; LED on
        CALL DELAY
        CLRB RB.LED     ; LED off
        CALL DELAY
        JMP MAIN

; DELAY runs the innermost loop 4 x 256 x 256 times. A counter cleared to 0
; counts 256 steps before DECSZ finds it at 0 again.
DELAY   MOV W,#4
        MOV COUNT3,W
OUTER   CLR COUNT2
MIDDLE  CLR COUNT1
INNER   DECSZ COUNT1    ; count down, and skip the jump when 0 is reached
        JMP INNER
        DECSZ COUNT2
        JMP MIDDLE
        DECSZ COUNT3
        JMP OUTER
        RET

; After a reset the device runs the word at the top of program memory.
        ORG 2047
        JMP START
