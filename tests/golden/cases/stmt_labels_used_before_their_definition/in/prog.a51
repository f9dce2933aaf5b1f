        LJMP start
table:
        DB 1, 2, 4, 8
start:  MOV DPTR,#table
        MOV A,#count
        ACALL show
        SJMP $
count:
; the routine follows its label after a comment
show:   MOVC A,@A+DPTR
        RET
        DW count, show, tail
tail:
