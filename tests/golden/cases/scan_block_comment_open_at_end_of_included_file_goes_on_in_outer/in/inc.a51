MOV A, {open
