{ a block comment over two lines
xxxxxxxxxxxxxxx} NOP
{xxxxxxxxxxxxxxx
xxxxxxxxxxxxxxxx} NOP
{xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx} NOP ; the brace at 33
{} NOP
