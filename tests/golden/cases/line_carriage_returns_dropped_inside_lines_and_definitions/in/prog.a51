NOP
K EQU 5
MOV A,#K

DB 'ab'
