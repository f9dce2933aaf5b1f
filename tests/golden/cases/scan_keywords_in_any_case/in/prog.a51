Org 2
dB 1
Dw 2
wIdTh 80
Data 30h
X: dS 2
Y: Ds
MOV A,#hB 1234h
MOV A,#Lb 1234h
eNd
NOP
