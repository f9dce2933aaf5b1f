.include"b.inc"
 .include "b.inc"
{c}.include "b.inc"
.include2 "b.inc"
.include_b "b.inc"
NOP
