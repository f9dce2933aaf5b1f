DB "abc
