        mov a,#300
        mov a,#-129
        mov a,#255
        mov r0,#-128
        mov 1234h,#0FFh
        orl 100h,a
        setb 100h
        db 256,-1,-200,255
        data 130h
        mov a,#far             ; far is 100h: cut in pass 2
        org 100h
far:    nop
