.include "defs.inc"
MOV A,#K
MOV A,#K
NOP
