        data 70h
low:    ds 10h                  ; 70h to 7Fh: nothing
        data 7Eh
buf:    ds 4                    ; 7Eh to 81h: 80h is P0, 81h SP
        mov buf+3,#1
LEN     EQU 2+1
        data 7Eh
pair:   ds LEN                  ; an EQU size
        data 0FEh
far:    ds 3                    ; 0FEh to 100h
last:   ds                      ; 101h: the same run, told once
        data 20h
ok:     ds 2                    ; back below 80h: nothing
        data 0FFh
again:  ds 2                    ; a new run past 0FFh
