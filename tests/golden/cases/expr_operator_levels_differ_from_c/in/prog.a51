; two levels only: * / % & ^ << >> bind alike, + - | bind alike
RELOAD	EQU	65536-50000
	MOV	TH0,#HB RELOAD
	MOV	TL0,#LB RELOAD
	MOV	DPTR,#6&3<<2
	MOV	DPTR,#5^1&4
	MOV	DPTR,#6&3+1
	MOV	DPTR,#2+4>>1
	MOV	DPTR,#8>>1+1
	MOV	DPTR,#6-4^1
	MOV	DPTR,#1|6-1
	MOV	DPTR,#8-2|1
	MOV	DPTR,#1<<4>>2
	MOV	DPTR,#0F0h>>4&3
	MOV	DPTR,#1<<4*2
	MOV	DPTR,#12/4*3
	MOV	DPTR,#2*3/4
	MOV	DPTR,#16/4/2
	MOV	DPTR,#16/(4/2)
	MOV	DPTR,#3-2-1
	MOV	DPTR,#3-(2-1)
	MOV	DPTR,#1+2*3-4/2
	MOV	DPTR,#(1+2)<<(1+1)
; a leading - or ~ takes the whole first term
	MOV	DPTR,#~0<<8
	MOV	DPTR,#-8>>1
	MOV	DPTR,#-1-1
	MOV	DPTR,#~0-1
	MOV	DPTR,#-100/7
	MOV	DPTR,#(-100)%7
	MOV	DPTR,#100%(-7)
	MOV	DPTR,#-(-5)
	MOV	DPTR,#~(~5)
; HB and LB take everything after them
	MOV	DPTR,#HB ~0Fh
	MOV	DPTR,#LB -1&0F0h
	MOV	DPTR,#HB -1+1
	MOV	DPTR,#HB 1234h>>4
	MOV	DPTR,#LB 1234h+0FFh
