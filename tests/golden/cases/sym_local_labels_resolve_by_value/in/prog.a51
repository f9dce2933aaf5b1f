        DW _1f, _1b
        ORG 10h
_1:     DW _1b, _1f
        ORG 20h
_1:     DW _1f, _1b
        ORG 25h
        DW _1F, _1B
        ORG 30h
_1:     DW _1f
        DW _1b
_2:     DJNZ R7,_2b
_2:     SJMP _2f
_2:     SJMP _2b
