; a comment line

CNT EQU 5
        DATA 30h
V1:     DS
V2:     DS 2
start:
        MOV R7,#CNT
here:
{ a block comment }
   
	MOV	A,V2
        SJMP here
        SJMP start
