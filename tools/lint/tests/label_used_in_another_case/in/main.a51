Loop:   djnz r7,loop
        sjmp Loop
COUNT   EQU 3
        mov r7,#count
