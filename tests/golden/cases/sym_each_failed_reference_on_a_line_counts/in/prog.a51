        MOV DPTR,#tabel+offst
        DB _1bz, 0
