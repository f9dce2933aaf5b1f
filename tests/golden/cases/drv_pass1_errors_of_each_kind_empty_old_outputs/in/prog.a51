; three kinds of fault, each counted
start:  MOV A,#1
        ORG 1
start:  NOP
.include "missing.inc"
        MOV A,@R2
        NOP
