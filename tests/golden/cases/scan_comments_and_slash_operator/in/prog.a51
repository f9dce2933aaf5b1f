MOV A,{ spans ; "two'
 lines } #7
MOV A,#9/2 // halve {
MOV A,#9//2
MOV A,#9 ; nine {
DB 1 {one} , {two} 2
NOP {}
NOP
