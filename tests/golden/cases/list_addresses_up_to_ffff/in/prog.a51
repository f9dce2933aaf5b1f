        ORG 0FFFFh
        NOP
