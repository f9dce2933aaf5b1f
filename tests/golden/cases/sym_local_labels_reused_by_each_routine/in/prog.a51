; copy, clear and wait each use their own _1 and _2
copy:   MOV R7,#8
_1:     MOV A,@R0
        MOV @R1,A
        INC R0
        INC R1
        DJNZ R7,_1b
        RET
clear:  MOV R7,#8
        CLR A
_1:     MOV @R0,A
        INC R0
        DJNZ R7,_1b
        RET
wait:   JNB TI,_1f
        SJMP _2f
_1:
        SJMP wait
_2:     CLR TI
        CJNE A,#0Dh,_1b
        RET
