X EQU 1
T EQU   X ,  X+1   ; two items
U EQU	'a	b'
V EQU 5 // five
W EQU 7 {seven}
DB T
DB U
DB V,1
DB W,1
