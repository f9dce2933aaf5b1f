.include "inc.a51"
} #3
.include "inc2.a51"
} #4
NOP
