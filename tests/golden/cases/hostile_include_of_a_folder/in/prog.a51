.include "sub"
NOP
