NOP
.include "absent"