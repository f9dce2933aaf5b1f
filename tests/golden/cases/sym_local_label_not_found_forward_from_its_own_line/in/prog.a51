        ORG 10h
_1:     SJMP _1f
        NOP
