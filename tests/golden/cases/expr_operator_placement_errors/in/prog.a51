        MOV DPTR,#1+-2
        MOV DPTR,#--1
        MOV DPTR,#1+HB 1234h
        MOV DPTR,#-HB 1
        MOV DPTR,#HB HB 1
        MOV DPTR,#2*-1
        MOV DPTR,#~-1
        MOV DPTR,#1+(-2)
        MOV DPTR,#(HB 1234h)+1
        MOV DPTR,#-~1
