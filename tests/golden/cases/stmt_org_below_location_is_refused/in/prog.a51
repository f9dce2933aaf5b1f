        ORG 20h
        ORG 10h
        NOP
        ORG there
there:  NOP
        ORG 0
