Mov Dptr,#1<<4
L: MOV DPTR,#L<<2
MOV DPTR,#0x8000>>4
mov a,#0F0h>>4
MOV DPTR,#3<<2<<1
