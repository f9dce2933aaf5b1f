FLAGS EQU 22h
        SETB 20h.0
        SETB 2Fh.7
        SETB 21h.0
        SETB FLAGS.3
        CLR ACC.7
        CPL P1.3
        SETB 1FFh
        INC 1234h
        MOV A,#300
        MOV A,#-1
        ADD A,#-2*3
        MOV R0,#1234h
        ANL A,#HB 1234h
        SETB B.7
