DB 1                                                                                                                                                                                                                                                          ,2,.include "abcdefghijklmnopqrstuvwxyz012345"
NOP
.include "y"
