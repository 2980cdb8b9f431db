; kept
; cut here and not this
; nor this
