       MOV 20H.late,C
       MOV P1.late,C
       XRL A,#0
       MOV A,#0
late:  NOP
