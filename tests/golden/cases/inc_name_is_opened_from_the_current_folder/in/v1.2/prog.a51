.include "b.inc"
