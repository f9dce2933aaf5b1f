        MOV A,REG       ; pass 1: MOV A,direct, 2 bytes; pass 2: MOV A,R3, 1 byte
        SJMP target
REG     EQU R3
        NOP
target: NOP             ; 5 in pass 1, met at 4 in pass 2
