; A holds an ASCII hex digit; returns its value, or 0FFh
hexdig:	CLR	C
	SUBB	A,#'0'
	JC	bad
	CJNE	A,#10,$+3	; sets C when below 10
	JC	done
	ADD	A,#'0'-'A'+10
	CJNE	A,#16,$+3
	JNC	bad
done:	RET
bad:	MOV	A,#-1
	RET
; lower case letter to upper case
upper:	CJNE	A,#'a',$+3
	JC	upret
	CJNE	A,#'z'+1,$+3
	JNC	upret
	XRL	A,#' '
upret:	RET
	MOV	DPTR,#'O'<<8|'K'
	MOV	R2,#-'0'
	MOV	A,#'a'-'A'
	ORL	A,#"0"
	MOV	B,#'"'
	JNB	TI,$
	JZ	$+3
	SJMP	$
