; sim_loop.a51: a long run for the simulator benchmark. Three nested DJNZ
; loops around some arithmetic, internal RAM and a timer running, about
; 101 million instructions, then the final loop at 'done'.
        ORG 0
        MOV TMOD,#01h
        SETB TR0
        MOV R5,#0                   ; 256 times
        MOV R1,#40h
outer:  MOV R6,#0
middle: MOV R7,#0
inner:  ADD A,R0
        XRL A,#5Ah
        MOV @R1,A
        RL A
        ADDC A,#3
        DJNZ R7,inner
        INC R0
        DJNZ R6,middle
        DJNZ R5,outer
done:   SJMP done
        END
