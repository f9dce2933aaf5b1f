V EQU 1
.include "lib.inc"
