; main.a51: blinks a pin, its delay and pin named in inc/board.inc. The code
; holds bytes 0FFh of its own (MOV R7,A and the table) beside the fill of its
; ORG statements, which the HEX leaves out.
.include "inc/board.inc"

        ORG 0000h                   ; reset
        LJMP start
        ORG 000Bh                   ; timer 0 interrupt
        RETI
gap:    org 0030h                   { a labelled ORG in lower case }
start:  MOV R7,#DELAY
loop:   CPL BLINK_PIN
        MOV A,R7
        MOV R7,A                    ; the code byte 0FFh
        DJNZ R7,loop
        SJMP start
        ORG 0040h
        DB 0FFh                     ; a lone 0FFh right after the fill
table:  DB 0FFh, 0FFh, 01h, 0FFh
