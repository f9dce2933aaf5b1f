        ORG 10h
        NOP
        ORG 11h
        WIDTH 80
wide:   WIDTH 132
        SJMP wide
