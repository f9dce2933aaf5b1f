NOP
DB 1                                                                                                                                                                                                                                                          ,2
.include "x"
