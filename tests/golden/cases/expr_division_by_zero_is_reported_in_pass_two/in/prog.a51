zero:   MOV DPTR,#7/zero
        MOV DPTR,#7%zero
        MOV DPTR,#5/0
        MOV DPTR,#5%0
        MOV DPTR,#5/0+1
        MOV A,#0FFh/(1-1)
        MOV DPTR,#5/0+3%0+2
