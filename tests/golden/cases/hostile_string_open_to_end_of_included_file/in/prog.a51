.include "inc.a51"
NOP
