; reset and interrupt entry points, main code from 30h
        ORG 0
        LJMP main
        ORG 3
        RETI
        ORG 0Bh
        LJMP t0isr
        ORG 30h
main:   MOV SP,#5Fh
        SETB EA
loop:   SJMP loop
t0isr:  CPL P1.0
        RETI
        ORG 40h
