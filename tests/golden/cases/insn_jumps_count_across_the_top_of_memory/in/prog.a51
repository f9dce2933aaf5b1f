; code at the top of memory jumping over the wrap to address 0
	ORG	0FFF4h
	SJMP	0005h
	SJMP	0082h
	DJNZ	30h,0010h
	JB	P1.0,0081h
	AJMP	0123h		; next address wraps to 0000
