ESC     EQU 1Bh
	db "ESC",0
	mov a,#300
