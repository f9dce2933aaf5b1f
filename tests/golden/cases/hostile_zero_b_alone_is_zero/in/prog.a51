DB 0b, 0B, 0bh
