; the page of AJMP/ACALL is that of the next instruction
	ORG	700h
init:	MOV	SP,#5Fh
	RET
	ORG	7F8h
	ACALL	init
	ACALL	far		; next instruction still in page 0
	AJMP	init
	ACALL	far		; next instruction in page 1
here:	AJMP	here
	AJMP	init
	ACALL	far+100h
	AJMP	0FFFh
	ORG	812h
far:	RET
