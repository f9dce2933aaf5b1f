        ORG 0
        LJMP main
.include "delay.inc"
main:   MOV count,#3
        ACALL delay
        SJMP main
