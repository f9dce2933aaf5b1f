        NOP
        RET
