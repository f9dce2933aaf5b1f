L: NOP
L: MOV A,#1 {never closed
MOV A,#2
