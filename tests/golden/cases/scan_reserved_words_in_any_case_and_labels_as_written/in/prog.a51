Start:  Mov   A,Acc
        mOV   dPtR,#Start
        SetB  Ea
        cpl   P1.7
        Clr   tR0
        Mov   R7,a
equ:    Inc   r1
        JMP   start
        Sjmp  equ
start:  ReT
