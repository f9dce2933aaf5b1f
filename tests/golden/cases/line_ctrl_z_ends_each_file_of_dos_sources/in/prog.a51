.include "b.inc"
.include "c.inc"
MOV A,#K
NOP
MOV A,#K2garbage
