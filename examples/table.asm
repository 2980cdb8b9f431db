; table.asm - count from 0 to 9 on a seven-segment display on port B
;
; SEGMENTS turns the digit in W into the pattern of segments to light. It is
; a table of RETLW instructions entered with a computed jump: JMP PC+W adds W
; to the low byte of the program counter, so the jump lands on the RETLW of
; that digit, which returns to the caller with the pattern in W.
;
; A write to the program counter, like CALL, reaches only the first 256 words
; of a page, so the table and every subroutine stand at the start.

        INCLUDE "registers.inc"

DIGIT   EQU 8           ; the digit on show, 0 to 9
COUNT1  EQU 9           ; counters of the delay loops
COUNT2  EQU 10

        ORG 0
; Segment a is bit 0, b bit 1 and so on up to g in bit 6.
SEGMENTS JMP PC+W
        RETLW 3Fh       ; 0: a b c d e f
        RETLW 06h       ; 1: b c
        RETLW 5Bh       ; 2: a b d e g
        RETLW 4Fh       ; 3: a b c d g
        RETLW 66h       ; 4: b c f g
        RETLW 6Dh       ; 5: a c d f g
        RETLW 7Dh       ; 6: a c d e f g
        RETLW 07h       ; 7: a b c
        RETLW 7Fh       ; 8: all seven
        RETLW 6Fh       ; 9: a b c d f g

; WAIT lets the digit stand for a moment: 256 x 256 turns of its loop.
WAIT    CLR COUNT2
WAIT1   CLR COUNT1
WAIT2   DECSZ COUNT1
        JMP WAIT2
        DECSZ COUNT2
        JMP WAIT1
        RET

START   MOV W,#0
        MOV !RB,W       ; all of port B outputs
        CLR DIGIT

SHOW    MOV W,DIGIT     ; look up the pattern of the digit
        CALL SEGMENTS
        MOV RB,W        ; and light it
        CALL WAIT
        INC DIGIT       ; the next digit
        MOV W,#10
        MOV W,DIGIT-W   ; W = DIGIT - 10, which sets Z when DIGIT reached 10
        SB STATUS.Z     ; skip the jump when Z is set
        JMP SHOW
        CLR DIGIT       ; after 9 comes 0 again
        JMP SHOW

; After a reset the device runs the word at the top of program memory.
        ORG 2047
        JMP START
