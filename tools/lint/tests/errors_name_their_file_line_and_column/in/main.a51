        nop
.include "sub.inc"
        mov a,
        ljmp nowhere
