; blink an LED on P1.0
{ no code on this line }

start:  MOV SP,#60h     ; three bytes
        CLR A           ; one byte
        SETB P1.0       // two bytes
again :
        CPL P1.0
        MOV R6,#0FFh
delay:  DJNZ R6,delay
        SJMP again
text:   DB "blink, an LED", 0Dh, 0Ah, 0
