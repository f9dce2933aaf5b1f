incl:   MOV A,#1
        LJMP nowhere2
