; first
; second

; fourth
