; each loop closes as far back as it can, or one byte further
b1:	NOP
	ORG	7Eh
	SJMP	b1		; -128
	NOP
b2:	NOP
	ORG	100h
	SJMP	b2		; -129
b3:	NOP
	ORG	17Fh
	DJNZ	31h,b3	; -128
b4:	NOP
	ORG	200h
	CJNE	A,#'x',b4	; -129
b5:	NOP
	ORG	281h
	DJNZ	R7,b5	; -128
b6:	NOP
	ORG	302h
	JNZ	b6		; -129
	RET
