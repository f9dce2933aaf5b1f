Loop:   NOP
        SJMP Loop
        SJMP loop
        LJMP LOOP
START:  NOP
Start:  NOP
        DW START, Start
        MOV A,#nowhere+1
