N	EQU	7
	MOV		A,#1	;	two		tabs
	DB	'	',N
