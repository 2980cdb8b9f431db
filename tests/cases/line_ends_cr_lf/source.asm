; first
; second

; tab	here and trailing blanks   
