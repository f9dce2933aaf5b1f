start:  NOP
