DEFS EQU sub.d/b
.include "DEFS"
