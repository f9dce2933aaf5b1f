        ORG there
        NOP
there:  NOP
        DATA 40h
V1:     DS size
V2:     DS
        MOV A,V2
size:   SJMP there
