        MOVE a,#1
        sjump $
loop    djnz r7,loop
        xyzzy
 COUNT  EQU 5
