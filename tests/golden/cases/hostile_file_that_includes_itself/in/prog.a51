.include "prog.a51"
NOP
