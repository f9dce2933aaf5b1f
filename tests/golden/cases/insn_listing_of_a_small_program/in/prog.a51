start: MOV SP,#5FH
       MOV R0,#30H
       MOV DPTR,#table
       MOV R7,#4
loop:  CLR A
       MOVC A,@A+DPTR
       MOV @R0,A
       INC R0
       INC DPTR
       DJNZ R7,loop
       JNB P1.0,skip
       ACALL sub
skip:  MOV 31H,30H
       LCALL sub
       AJMP start
sub:   MOV C,ACC.0
       MOV 20H.1,C
       CJNE A,#3,done
       CPL C
done:  RET
table: DB 1,2,3,4
