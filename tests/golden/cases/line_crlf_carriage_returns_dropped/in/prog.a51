MOV A,#12
DB 'a
b'
NOP
