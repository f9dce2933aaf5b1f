K EQU 5
J EQU K+1
DB 1                                                                                                                                                                                                                                                          ,2X
DB 100000
DB 3                                                                                                                                                                                                                                                          ,4
DB 999999
