MOV A,#3 ;
; EQU +1
MOV A,#1 ;
