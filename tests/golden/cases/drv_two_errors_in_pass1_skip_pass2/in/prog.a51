NOP
.include "none1.a51"
NOP
.include "none2.a51"
NOP
