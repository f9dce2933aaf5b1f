NOP
.include "b.inc"
MOV A,#MISSING1
