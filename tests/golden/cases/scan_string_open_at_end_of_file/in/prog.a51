.include "inc.a51"
NOP
DB 'abc
