X EQU ; nothing
Y EQU 
