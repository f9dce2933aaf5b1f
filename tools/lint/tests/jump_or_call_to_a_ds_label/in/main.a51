        data 30h
buf:    ds 4
count:  ds
        ljmp buf
        sjmp buf
        lcall buf
        call buf
        djnz count,buf
        jnb 20h.1,buf
        cjne a,#3,buf
        mov a,buf               ; RAM used as RAM: nothing
        djnz count,code         ; a code label: nothing
code:   ajmp code
