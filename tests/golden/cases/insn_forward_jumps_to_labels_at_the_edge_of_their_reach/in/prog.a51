; each jump reaches as far forward as it can, or one byte further
	ORG	0
fwd:	SJMP	hop1		; +127
	ORG	81h
hop1:	SJMP	hop2		; +128
	ORG	103h
hop2:	JB	P1.0,hop3	; +127
	ORG	185h
hop3:	JNB	ACC.0,hop4	; +128
	ORG	208h
hop4:	CJNE	R0,#1,hop5	; +127
	ORG	28Ah
hop5:	DJNZ	R1,hop6	; +127
	ORG	30Bh
hop6:	DJNZ	30h,hop7	; +128
	ORG	38Eh
hop7:	RET
