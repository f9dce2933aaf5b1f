start:  NOP
_1:     NOP
.include "defs.inc"
count:  DS 1
Start:  SJMP start
