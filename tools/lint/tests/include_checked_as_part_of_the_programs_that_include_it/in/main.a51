VALUE   EQU 1
.include "inc/util.inc"
start:  NOP
