MOV A,, #,, @ ) X
NOP
MOV A,
MOV ,, 100000 A
NOP
ADD A,#1 +
ADD A,#1 ++ B
