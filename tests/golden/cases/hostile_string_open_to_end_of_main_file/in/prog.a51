DB 'abc
