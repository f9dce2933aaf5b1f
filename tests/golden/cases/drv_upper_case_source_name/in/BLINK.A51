        RET
