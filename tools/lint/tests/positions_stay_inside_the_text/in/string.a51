        DB "abc
