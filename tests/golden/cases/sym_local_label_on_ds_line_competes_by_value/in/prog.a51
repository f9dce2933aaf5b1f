        DATA 28h
_3:     DS
        ORG 20h
_3:     NOP
        ORG 30h
        SJMP _3b
        DATA 40h
_3:     DS
        SJMP _3f
        ORG 40h
        NOP
