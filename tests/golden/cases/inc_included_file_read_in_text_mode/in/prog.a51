.include "b.inc"
DB 3
