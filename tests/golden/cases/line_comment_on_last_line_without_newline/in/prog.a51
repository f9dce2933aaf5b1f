.include "b.inc"
MOV A,#2 ; end