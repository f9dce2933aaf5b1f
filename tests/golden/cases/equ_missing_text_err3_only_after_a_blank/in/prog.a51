A1 EQU 1
; equ ; no text here
COUNT EQU
X EQU ; nothing
Y EQU 
NOP
