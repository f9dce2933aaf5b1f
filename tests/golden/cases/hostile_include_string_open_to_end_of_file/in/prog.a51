.include "a.inc"
