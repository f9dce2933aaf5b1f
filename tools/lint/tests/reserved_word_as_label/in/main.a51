C:      nop
ADD:    nop
R0:     nop
P1:     nop
CY:     nop
DB:     nop
start:  nop
