NOP
.include "inc.a51"
.INCLUDE "inc.a51"
. include "inc.a51"
.Include
NOP
