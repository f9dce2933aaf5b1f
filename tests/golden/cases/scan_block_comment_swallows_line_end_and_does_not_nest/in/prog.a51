NOP {first
line} NOP
NOP {a {b} c}
NOP
