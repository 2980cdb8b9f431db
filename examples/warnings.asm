; warnings.asm - one line for each warning the assembler gives
;
; Each of these lines assembles, but asks for something that was probably
; not meant. The run ends with exit status 0 and writes the HEX file; each
; warning stands in the listing above its line and on standard error. With
; -Werror the run ends with status 1, with -w the warnings are not printed.

        INCLUDE "registers.inc"

        ORG 0
; A register operand has 5 bits: registers 0 to 31 of the bank that FSR
; selects. A larger number is cut down to its place within its bank.
START   ADDWF 50,W      ; register 18 of bank 1: "BANK or PAGE other than 0 assumed"

; Registers 0 to 15 are the same in every bank, so reaching one through
; another bank is most likely a slip: register 40 is register 8 of bank 1.
        ADDWF 40        ; both "BANK or PAGE other than 0 assumed" and
                        ; "Lower-half Register specified outside bank 0"

; The same for an alternative form: the note shows the native form, INCF 40.
        INC 40

; BANK takes a bank number 0 to 7, or a register address that starts a bank
; (a multiple of 32).
        BANK 40         ; "Bank value not on proper boundary": 40 lies inside bank 1

; PAGE takes a page number 0 to 7, or an address that starts a page (a
; multiple of 512); current devices have pages 0 to 3.
        PAGE 600        ; "Page value not on proper boundary": 600 lies inside page 1
        PAGE 5          ; "current devices have 2048 words PM, ..."

        JMP START

        ORG 2047
        JMP START
