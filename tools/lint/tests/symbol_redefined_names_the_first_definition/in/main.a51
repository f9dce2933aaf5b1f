start:  nop
        .include "more.inc"
start:  nop
loop:   nop
start:  sjmp loop       ; three definitions: two messages, one note
_1:     nop
_1:     nop             ; a local label may be defined again
        .include "twice.inc"
        .include "twice.inc"
