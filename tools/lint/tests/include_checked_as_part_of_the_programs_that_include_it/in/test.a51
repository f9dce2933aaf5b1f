.include "inc/nested.inc"
start:  SJMP start
