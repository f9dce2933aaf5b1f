 'DBxy
