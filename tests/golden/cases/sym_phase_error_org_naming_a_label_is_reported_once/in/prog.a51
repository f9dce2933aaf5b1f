        NOP
base:   NOP
        ORG base+10h    ; 10h in pass 1, where base is 0; 11h in pass 2
first:  SJMP base
second: SJMP first
_1:     DJNZ R7,_1b
