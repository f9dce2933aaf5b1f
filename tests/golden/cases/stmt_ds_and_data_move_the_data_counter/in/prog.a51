        DATA 30h
V1:     DS
V2:     DS 4
V3:     DS
        MOV A,V1
        MOV A,V2
        MOV A,V3
        DATA 130h
X:      DS 256
Y:      DS 300
W:      DS
        MOV A,X
        MOV A,Y
        MOV A,W
        DATA 0F0h
BIG:    DS 20h
Z:      DS
        MOV DPTR,#Z
        MOV DPTR,#BIG
