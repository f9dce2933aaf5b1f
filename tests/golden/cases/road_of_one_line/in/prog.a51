loop: djnz r7,loop
