; serial echo in the style of a program ported from another assembler: DS
; and DATA below 80h, EQU texts of one number, jumps to code labels only
STACK_TOP EQU 60h
BAUD      EQU 0FDh
CR        EQU 0Dh
LF        EQU 0Ah
BUFLEN    EQU 16
          org 0
          ljmp main
          org 23h
          ljmp serial
          org 30h
main:     mov sp,#STACK_TOP
          mov tmod,#20h
          mov th1,#BAUD
          mov scon,#50h
          setb tr1
          mov r0,#buffer
          mov r7,#BUFLEN
clear:    mov @r0,#0
          inc r0
          djnz r7,clear
          mov dptr,#banner
send:     clr a
          movc a,@a+dptr
          jz wait
          acall putc
          inc dptr
          sjmp send
wait:     sjmp wait
putc:     mov sbuf,a
          jnb ti,$
          clr ti
          ret
serial:   jnb ri,done
          clr ri
          mov a,sbuf
          acall putc
done:     reti
banner:   db 'Echo ready',CR,LF,0
table:    dw 1000,2000,65535
          data 30h
buffer:   ds BUFLEN
count:    ds 1
flags:    ds
          end
