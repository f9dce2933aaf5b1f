; timer 0 every 1000 cycles, 7-segment digit of P1 on P2,
; P3 selects one of four commands through a jump table
STACK	EQU	60h
ticks	EQU	30h
	ORG	0
	LJMP	main
	ORG	0Bh		; timer 0 vector
	LJMP	t0isr
	ORG	30h
main:	MOV	SP,#STACK-1
	MOV	TMOD,#01h
	MOV	TH0,#HB(-1000)
	MOV	TL0,#LB(-1000)
	SETB	ET0
	SETB	EA
	SETB	TR0
loop:	MOV	A,P1
	ACALL	seg7
	MOV	P2,A
	MOV	A,P3
	ANL	A,#3
	ACALL	dispatch
	SJMP	loop

seg7:	ANL	A,#0Fh
	ADD	A,#segtab-$-3	; MOVC counts from the RET
	MOVC	A,@A+PC
	RET
segtab:	DB	3Fh,06h,5Bh,4Fh,66h,6Dh,7Dh,07h,7Fh,6Fh

dispatch:	MOV	DPTR,#jtab
	RL	A		; two bytes per entry
	JMP	@A+DPTR
jtab:	AJMP	cmd0
	AJMP	cmd1
	AJMP	cmd2
	AJMP	cmd2
cmd0:	CPL	P1.0
	RET
cmd1:	CLR	P1.1
	RET
cmd2:	SETB	P1.2
	RET

t0isr:	PUSH	PSW
	MOV	TH0,#HB(-1000)
	MOV	TL0,#LB(-1000)
	DJNZ	ticks,t0out
	MOV	ticks,#100
	CPL	P1.7
t0out:	POP	PSW
	RETI
