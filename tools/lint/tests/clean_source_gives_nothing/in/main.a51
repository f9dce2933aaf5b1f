; A clean program: no finding, status 0.
COUNT   EQU 10
        org 0
start:  mov r7,#COUNT
_1:     djnz r7,_1b
        mov dptr,#table
        setb P1.3
        sjmp start
table:  db "OK",0Dh,0Ah,0
