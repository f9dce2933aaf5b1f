NOP
.include "absent.inc"
.include "sub"
MOV A,#1
