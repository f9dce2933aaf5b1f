        NOP
_1:     NOP
_loop:  NOP
        DW _1x
        DW _1fx
        DW _1bx
        DW _loop
        DW _1
        DW _Af, _af
_1:     NOP
_a:     NOP
_A:     NOP
        DW _1fz
