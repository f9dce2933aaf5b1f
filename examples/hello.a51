; hello.a51: greets on the serial line and sends a table of squares.
;
; The serial port runs at 9600 baud, 8 data bits and 1 stop bit, clocked by
; timer 1. Each character goes out through SBUF once TI says the previous
; one has gone. After the greeting and a heading, the program sends one
; line for each n from 1 to 12: n and n*n in decimal, three places wide
; with leading blanks (DIV AB), and n*n in hexadecimal (digits made with
; DA A), for example " 12 144 90h".
;
; Leaves: the text on the serial line; lines (30h) = 12; R7 = 13, R6 = 90h
; (144, the last square); SP = 5Fh.

.include "board.inc"

LAST_N          EQU 12

        DATA 30h
lines:  DS 1                        ; table lines sent

        ORG 0000h
        LJMP start

        ORG 0030h
start:  MOV SP,#STACK_BASE-1
        CALL serial_init
        MOV DPTR,#greeting
        CALL put_str
        MOV DPTR,#heading
        CALL put_str
        MOV lines,#0
        MOV R7,#1                   ; n
next_n: MOV A,R7
        CALL put_dec3
        MOV A,#' '
        CALL put_char
        MOV A,R7
        MOV B,A
        MUL AB                      ; n*n, below 256 up to n = 15
        MOV R6,A
        CALL put_dec3
        MOV A,#' '
        CALL put_char
        MOV A,R6
        CALL put_hex2
        MOV DPTR,#hex_end
        CALL put_str
        INC lines
        INC R7
        CJNE R7,#LAST_N+1,next_n
        JNB TI,$                    ; let the last character go out
halt:   SJMP $

; serial_init: sets up timer 1 and the serial port; marks the sender free.
serial_init:
        MOV TMOD,#TMOD_T1_RELOAD
        MOV TH1,#BAUD_9600
        MOV TL1,#BAUD_9600
        SETB TR1
        MOV SCON,#SCON_MODE1
        SETB TI                     ; nothing is being sent
        RET

; put_char: sends A when the previous character has gone.
put_char:
        JNB TI,$
        CLR TI
        MOV SBUF,A
        RET

; put_str: sends the string at DPTR up to its zero byte; DPTR ends after it.
put_str:
        CLR A
        MOVC A,@A+DPTR
        INC DPTR
        JZ _1f
        CALL put_char
        SJMP put_str
_1:     RET

; put_dec3: sends A (0 to 255) in decimal, three places, leading zeros blank.
; Uses B and R3.
put_dec3:
        MOV B,#100
        DIV AB                      ; A = hundreds, B = the rest
        MOV R3,A
        JZ _1f
        ADD A,#'0'
        SJMP _2f
_1:     MOV A,#' '
_2:     CALL put_char
        MOV A,B
        MOV B,#10
        DIV AB                      ; A = tens, B = units
        JNZ _3f                     ; a tens digit other than 0 is sent,
        CJNE R3,#0,_3f              ; and a 0 after a hundreds digit too
        MOV A,#' '
        SJMP _4f
_3:     ADD A,#'0'
_4:     CALL put_char
        MOV A,B
        ADD A,#'0'
        SJMP put_char

; put_hex2: sends A as two hexadecimal digits.
put_hex2:
        PUSH ACC
        SWAP A
        CALL put_nibble
        POP ACC
; put_nibble: sends the low four bits of A as a hexadecimal digit:
; 90h + n, decimal adjusted, then 40h + carry, adjusted again, gives '0'..'9'
; for n up to 9 and 'A'..'F' above.
put_nibble:
        ANL A,#0Fh
        ADD A,#90h
        DA A
        ADDC A,#40h
        DA A
        SJMP put_char

greeting:
        DB 'Hello, world!',CR_CHAR,LF_CHAR
        DB 'Squares from 1 to 12:',CR_CHAR,LF_CHAR,0
heading:
        DB '  n n*n hex',CR_CHAR,LF_CHAR,0
hex_end:
        DB 'h',CR_CHAR,LF_CHAR,0
