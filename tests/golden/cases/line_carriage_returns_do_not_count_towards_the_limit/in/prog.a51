DB 1                                                                                                                                                                                                                                                         ,2
NOP
