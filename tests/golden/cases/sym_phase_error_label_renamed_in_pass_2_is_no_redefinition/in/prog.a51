start:  NOP
again:  NOP             ; renamed by the definition below in pass 2
again   EQU start
        SJMP again
