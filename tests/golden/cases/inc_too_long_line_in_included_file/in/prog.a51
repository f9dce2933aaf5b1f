NOP
.include "b.inc"
