        NOP
.include "inc.a51"
        MOV A,#2
        LJMP incl
        LJMP nowhere
