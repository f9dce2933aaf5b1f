.include "lib.inc"
