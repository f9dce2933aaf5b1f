start:  MOV A,REG
_1:     NOP             ; 2 in pass 1, met at 1 in pass 2
REG     EQU R3
        SJMP _1b
