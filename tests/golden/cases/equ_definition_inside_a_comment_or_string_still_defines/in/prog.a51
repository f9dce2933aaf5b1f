{ constants
K EQU 5
}
MOV A,#K
DB 'x
Q EQU 3
y',Q
