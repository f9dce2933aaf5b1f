; the byte and bit of byte.bit are checked as 16-bit values
FLAGS	EQU	120h
	SETB	FLAGS.0
	JB	0FF20h.1,$
	MOV	FLAGS.0,C
	CLR	20h.108h
	MOV	20h.108h,C
	SETB	P1.101h
	MOV	P1.101h,C
	SETB	2Fh.7		; last bit of bit RAM
	SETB	1FFh		; a plain bit number is not checked
