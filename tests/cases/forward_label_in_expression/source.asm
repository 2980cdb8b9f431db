        GOTO LATER + 1
LATER   NOP
