; echo.a51: the debug adapter's test program. Greets with "hi", then sends
; back each byte the serial port receives until a 0 byte comes, counting
; them in count (30h); the serial routines are in serial.inc.

        DATA 30h
count:  DS 1

        ORG 0000h
        LJMP start

        ORG 0030h
start:  MOV SP,#5Fh
        MOV count,#0
        LCALL serial_init
        MOV A,#'h'
        LCALL put_char
        MOV A,#'i'
        ACALL put_char
loop:   LCALL get_char
        JZ done
        INC count
        LCALL put_char
        SJMP loop
done:   JNB TI,$                ; let the last byte go out
        SJMP $

.include "serial.inc"
