SETB P1.3
SETB 20h.3
SETB {flag} P1.3
SETB {c} 40h>>1.3
CLR 2Fh.7
  .include "inc.a51"
