COUNT	EQU	32h
FLAGS	EQU	25h
; wait for commands on the serial line
start:	MOV	COUNT,#10
wait:	JNB	RI,wait
	CLR	RI
	MOV	A,SBUF
	CJNE	A,#'Q',notq
	SJMP	quit
notq:	CJNE	A,COUNT,differ
	SJMP	wait
differ:	DJNZ	COUNT,wait
	JB	ACC.7,high
	JBC	FLAGS.0,again
	CJNE	@R1,#0,again
	CJNE	R4,#20h,wait
	DJNZ	B,again
high:	JNB	P3.2,$	; wait for INT0 to go high
again:	DJNZ	R3,differ
	CJNE	A,SBUF,start
quit:	RET
