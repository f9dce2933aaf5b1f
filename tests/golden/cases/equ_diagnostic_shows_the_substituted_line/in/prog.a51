
	 	
BIG EQU 123456
	MOV	A,#BIG	; load	BIG
; note
K EQU 5
	DB	K,	0FFFFFh
