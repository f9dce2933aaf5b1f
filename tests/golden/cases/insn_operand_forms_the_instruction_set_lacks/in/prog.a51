; habits from other assemblers that this one does not take
	PUSH	ACC
	PUSH	A		; A is no direct address
	POP	R0
	SETB	P1		; a register is no bit
	CLR	ACC
	MOV	C,P1
	ANL	C,/P1
	INC	@R2
	MOV	@R2,A
	MOVX	A,@R7
	MOVC	A,@DPTR
	JMP	@A+PC
	MUL	A,B
	RL	ACC
	CJNE	A,@R0,$
	DJNZ	@R0,$
	XCHD	A,R1
	NOP
