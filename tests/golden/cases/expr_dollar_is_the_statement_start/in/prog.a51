        NOP
        MOV DPTR,#$
        MOV DPTR,#$+3
        LJMP $
        DJNZ R7,$
        CJNE A,#5,$
here:   SJMP $
        MOV A,#$
        MOV DPTR,#here-$
        ORG $+2
        JB 20h.0,$
