        MOV DPTR,#1+2&3
        MOV DPTR,#6|1+1
        MOV DPTR,#2+3*4
        MOV DPTR,#1+1<<4
        MOV DPTR,#2^3*2
        MOV DPTR,#1|2&0
        MOV DPTR,#0FFh&0Fh^3
        MOV DPTR,#7*2%4
        MOV DPTR,#7%4*2
        MOV DPTR,#10-2-3
        MOV DPTR,#100/10/5
        MOV DPTR,#-2*3
        MOV DPTR,#~1&3
        MOV DPTR,#-5&3
        MOV DPTR,#-1+3
        MOV DPTR,#-2*3+1
        MOV DPTR,#~5&3|8
        MOV DPTR,#-(2+3)
        MOV DPTR,#(1+2)*3
        MOV DPTR,#HB 1234h+1
        MOV DPTR,#LB 12FFh+1
        MOV DPTR,#HB 8000h
        MOV DPTR,#LB -1
        MOV DPTR,#HB -1
        MOV DPTR,#1+(HB 1234h)
        MOV DPTR,#(LB 1234h)*2
        MOV DPTR,#300*300
        MOV DPTR,#0-8000h
        MOV DPTR,#5-7
        MOV DPTR,#~0
        MOV DPTR,#1234h^0FFFFh
