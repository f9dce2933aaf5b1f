        MOV R7,#10
_2:     DJNZ R7,_2b
        SJMP _3f
        AJMP _3b
        LJMP _2f
        LCALL _22
        SJMP _2
        SJMP _2back
