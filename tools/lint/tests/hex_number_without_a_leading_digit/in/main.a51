        mov a,#FFh
        db ABh,0ABh
        mov dptr,#C000h
BEh:    mov a,#BEh              ; a label of that name is fine
MASK    EQU FFh
        anl a,#MASK
