_8:     NOP
        DW _8b
        DW _9f
        ORG 0FFFFh
_9:     NOP
