        ORG 7FDh
        AJMP 100h
        NOP
        ORG 0FFEh
        AJMP 800h
        AJMP 1000h
        ACALL 17FFh
        ACALL 1800h
        AJMP 345h
