NOP
{ open
more
