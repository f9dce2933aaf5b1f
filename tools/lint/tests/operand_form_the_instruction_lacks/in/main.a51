        mov @r2,a
        mov #5,a
        inc @r0,a
        setb 20h.1,c
        mov a,#5 x             ; the form is fine: the x is the fault
        mov a,                 ; an operand is missing
