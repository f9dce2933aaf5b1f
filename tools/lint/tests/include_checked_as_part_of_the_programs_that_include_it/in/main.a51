.include "inc/util.inc"
start:  NOP
