start:  ORG 100h
        SJMP $
        SJMP 183h
        SJMP 186h
        JNZ 88h
        JNZ 89h
        DJNZ R7,18Bh
        DJNZ R7,18Eh
        DJNZ 30h,190h
        DJNZ 30h,194h
        CJNE A,#1,97h
        CJNE A,#1,99h
        JB ACC.0,9Dh
        JB ACC.0,1A0h
        SJMP start
