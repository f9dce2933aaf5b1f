; arith.a51: 16-bit, 32-bit and BCD arithmetic.
;
; Every multi-byte number is kept with its high byte first, at the lower
; address. The program works out, and stores from 30h up:
;   sum16   1234h + 0FEDCh = 1110h, carry 1            (ADD, ADDC)
;   diff16  2000h - 0123h = 1EDDh, borrow 0            (SUBB)
;   prod8   245 * 211 = 51695 = 0C9EFh                 (MUL AB)
;   quot    251 / 10 = 25, remainder 1                 (DIV AB)
;   dec5    51695 in BCD: 05h 16h 95h                  (ADDC, DA A)
;   bcd_a   12345678 + 87654329 = 1 00000007 in BCD    (ADDC, DA A)
;   prod_a  1234h * 5678h = 06260060h                  (four MUL AB)
;   prod_b  0FFFFh * 0FFFFh = 0FFFE0001h
;
; Leaves: 30h-31h = 11h 10h, 32h = 01h, 33h-34h = 1Eh 0DDh, 35h = 00h,
; 36h-37h = 0C9h 0EFh, 38h = 19h, 39h = 01h, 3Ah-3Ch = 05h 16h 95h,
; 3Dh-40h = 00h 00h 00h 07h, 41h-44h = 87h 65h 43h 29h, 45h = 01h,
; 46h-49h = 06h 26h 00h 60h, 4Ah-4Dh = 0FFh 0FEh 00h 01h; SP = 5Fh.

.include "board.inc"

        DATA 30h
sum16:  DS 2
sum_c:  DS 1                        ; carry out of the sum
diff16: DS 2
diff_c: DS 1                        ; borrow out of the difference
prod8:  DS 2
quot:   DS 1
remain: DS 1
dec5:   DS 3                        ; five BCD digits, 0 in the top half
bcd_a:  DS 4                        ; eight BCD digits; receives the sum
bcd_b:  DS 4
bcd_c:  DS 1                        ; carry out of the BCD sum
prod_a: DS 4
prod_b: DS 4
product: DS 4                       ; mul16's result

        ORG 0000h
        LJMP start

        ORG 0030h
start:  MOV SP,#STACK_BASE-1

        MOV R6,#12h                 ; 1234h + 0FEDCh
        MOV R7,#34h
        MOV R4,#0FEh
        MOV R5,#0DCh
        CALL add16
        MOV sum16,R6
        MOV sum16+1,R7
        CLR A
        RLC A                       ; the carry as 0 or 1
        MOV sum_c,A

        MOV R6,#HB 2000h            ; 2000h - 0123h
        MOV R7,#LB 2000h
        MOV R4,#HB 0123h
        MOV R5,#LB 0123h
        CALL sub16
        MOV diff16,R6
        MOV diff16+1,R7
        CLR A
        RLC A
        MOV diff_c,A

        MOV A,#245                  ; 8 x 8 bits: B gets the high byte
        MOV B,#211
        MUL AB
        MOV prod8,B
        MOV prod8+1,A

        MOV A,#251                  ; 8 / 8 bits: B gets the remainder
        MOV B,#10
        DIV AB
        MOV quot,A
        MOV remain,B

        MOV R6,prod8                ; the 16-bit product in decimal
        MOV R7,prod8+1
        CALL bin2bcd

        MOV bcd_a,#12h              ; 12345678 + 87654329
        MOV bcd_a+1,#34h
        MOV bcd_a+2,#56h
        MOV bcd_a+3,#78h
        MOV bcd_b,#87h
        MOV bcd_b+1,#65h
        MOV bcd_b+2,#43h
        MOV bcd_b+3,#29h
        MOV R0,#bcd_a+3             ; both low bytes
        MOV R1,#bcd_b+3
        CALL bcd_add
        CLR A
        RLC A
        MOV bcd_c,A

        MOV R6,#12h                 ; 1234h * 5678h
        MOV R7,#34h
        MOV R4,#56h
        MOV R5,#78h
        CALL mul16
        MOV prod_a,product          ; copy the product, direct to direct
        MOV prod_a+1,product+1
        MOV prod_a+2,product+2
        MOV prod_a+3,product+3

        MOV A,#0FFh                 ; 0FFFFh * 0FFFFh
        MOV R6,A
        MOV R7,A
        MOV R4,A
        MOV R5,A
        CALL mul16
        MOV prod_b,product
        MOV prod_b+1,product+1
        MOV prod_b+2,product+2
        MOV prod_b+3,product+3
halt:   SJMP $

; add16: R6:R7 = R6:R7 + R4:R5; C = the carry out.
add16:  MOV A,R7
        ADD A,R5
        MOV R7,A
        MOV A,R6
        ADDC A,R4
        MOV R6,A
        RET

; sub16: R6:R7 = R6:R7 - R4:R5; C = the borrow out.
sub16:  CLR C
        MOV A,R7
        SUBB A,R5
        MOV R7,A
        MOV A,R6
        SUBB A,R4
        MOV R6,A
        RET

; mul16: product = R6:R7 * R4:R5, from the four 8 x 8 bit partial products:
; low*low, then high*low and low*high one byte up, then high*high two up.
mul16:  MOV A,R7
        MOV B,R5
        MUL AB                      ; low * low
        MOV product+3,A
        MOV product+2,B
        MOV A,R6
        MOV B,R5
        MUL AB                      ; high * low
        ADD A,product+2
        MOV product+2,A
        CLR A
        ADDC A,B
        MOV product+1,A
        MOV A,R7
        MOV B,R4
        MUL AB                      ; low * high
        ADD A,product+2
        MOV product+2,A
        MOV A,B
        ADDC A,product+1
        MOV product+1,A
        CLR A
        RLC A
        MOV product,A
        MOV A,R6
        MOV B,R4
        MUL AB                      ; high * high
        ADD A,product+1
        MOV product+1,A
        MOV A,B
        ADDC A,product
        MOV product,A
        RET

; bin2bcd: dec5 = R6:R7 in BCD. Sixteen times: the top bit of the number
; goes into C, and dec5 = dec5 * 2 + C, each byte added to itself in BCD.
; R6:R7 end as 0; uses R2.
bin2bcd:
        MOV dec5,#0
        MOV dec5+1,#0
        MOV dec5+2,#0
        MOV R2,#16
_1:     MOV A,R7
        ADD A,ACC                   ; shift R6:R7 left
        MOV R7,A
        MOV A,R6
        RLC A
        MOV R6,A
        MOV A,dec5+2
        ADDC A,dec5+2
        DA A
        MOV dec5+2,A
        MOV A,dec5+1
        ADDC A,dec5+1
        DA A
        MOV dec5+1,A
        MOV A,dec5
        ADDC A,dec5
        DA A
        MOV dec5,A
        DJNZ R2,_1b
        RET

; bcd_add: adds the four BCD bytes ending at @R1 to the four ending at @R0;
; C = the carry out of the top digit.
bcd_add:
        MOV R2,#4
        CLR C
_1:     MOV A,@R0
        ADDC A,@R1
        DA A
        MOV @R0,A
        DEC R0
        DEC R1
        DJNZ R2,_1b
        RET
