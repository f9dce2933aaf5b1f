BUFLEN EQU 16
        DATA 20h
flags:  DS
        DATA 30h
buf:    DS BUFLEN
ptr:    DS 2
stack:  DS 0
        MOV R0,#buf
        MOV ptr,R0
        MOV ptr+1,#0
        MOV A,flags
        MOV SP,#stack-1
temp:   DS
