NOP
.include "b.inc"