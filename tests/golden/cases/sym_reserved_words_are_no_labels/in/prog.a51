count:  NOP
add:    NOP
Add2:   NOP
r8:     NOP
p:      NOP
        SJMP r8
end:
