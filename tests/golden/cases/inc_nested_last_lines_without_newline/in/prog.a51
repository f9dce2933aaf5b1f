.include "b.inc"
MOV A,#4
