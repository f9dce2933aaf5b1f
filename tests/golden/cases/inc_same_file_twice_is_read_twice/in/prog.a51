.include "one.inc"
.include "one.inc"
