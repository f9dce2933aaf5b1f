CR	EQU	0Dh
NL	EQU	0Ah
start:	MOV	DPTR,#greet
	ACALL	puts
	SJMP	$
; send the zero-ended text at DPTR
puts:	CLR	A
	MOVC	A,@A+DPTR
	JZ	pdone
	MOV	SBUF,A
	JNB	TI,$
	CLR	TI
	INC	DPTR
	SJMP	puts
pdone:	RET
greet:	DB	'Temperature: ',CR,NL,0
glen:	DB	glen-greet-1, 'ok'
tbl:	DW	start, puts, tbl_end-tbl, -1
	DW	'OK', greet|8000h
	DB	CR|80h, -1, 256, 'A', NL&7
tbl_end:	DB	-tbl_end&0FFh,300
