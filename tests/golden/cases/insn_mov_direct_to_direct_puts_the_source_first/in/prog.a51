; save and restore around a routine, bank 0
SAVE_A	EQU	30h
SAVE_B	EQU	31h
COPY	EQU	40h

save:	MOV	SAVE_A,ACC	; keep accumulator
	MOV	SAVE_B,B
	MOV	P1,P2		; mirror port 2 on port 1
	MOV	COPY,COPY+1
	MOV	B,SAVE_B
	MOV	DPL,DPH
	MOV	0,7		; R7 of bank 0 into R0
	MOV	SBUF,SAVE_A
	MOV	SAVE_A,#SAVE_B	; an address as an immediate
	MOV	TH1,#-3		; 9600 baud
	MOV	ACC,@R1
	MOV	COPY,R5
	MOV	PSW,A
	MOV	@R0,SBUF
	MOV	R6,COPY+2
	MOV	A,ACC
	PUSH	ACC
	PUSH	PSW
	XCH	A,B
	POP	PSW
	POP	ACC
	INC	B
	DEC	SAVE_A
	ANL	P1,#0F0h
	ORL	SAVE_B,#80h
	XRL	PSW,A
	RET
