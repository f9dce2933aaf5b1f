first:
        NOP
second: MOV DPTR,#second
third:

fourth:
        DB third, fourth, first, second
        ORG 10
        ORG 0Ah
fifth:  ORG $+3
        DB fifth
