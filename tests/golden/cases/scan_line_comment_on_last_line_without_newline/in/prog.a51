.include "inc.a51"
NOP ; main done