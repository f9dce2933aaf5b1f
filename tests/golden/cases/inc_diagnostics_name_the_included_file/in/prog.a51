.include "m1"
.include "b.inc"
.include "m3"
