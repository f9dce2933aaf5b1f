VALUE   EQU 300
.include "inc/nested.inc"
start:  SJMP start
