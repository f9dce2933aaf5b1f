; EQU 5
// comment
N EQU ;
NOP
