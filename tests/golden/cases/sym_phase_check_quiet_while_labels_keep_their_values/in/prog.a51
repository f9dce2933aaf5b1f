start:  MOV A,#VAL      ; an immediate of the same size in both passes
VAL     EQU 7
        DATA 30h
buf:    DS VAL
loop:   MOV A,#VAL+1
_1:     DJNZ R7,_1b
        ORG start+10h
        SJMP loop
