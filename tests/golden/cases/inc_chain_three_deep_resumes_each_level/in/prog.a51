MOV A,#1
.include "b.inc"
MOV A,#5
