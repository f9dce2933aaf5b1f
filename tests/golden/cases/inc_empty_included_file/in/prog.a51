.include "empty.inc"
.include "gone"
