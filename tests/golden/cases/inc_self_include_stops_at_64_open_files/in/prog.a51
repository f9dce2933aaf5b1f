DB 0
.include "self.inc"
DB 3
.include "self.inc"
