setb {flag} 20h.3
NOP
