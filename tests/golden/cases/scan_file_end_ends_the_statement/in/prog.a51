.include "inc.a51"
#5
NOP
