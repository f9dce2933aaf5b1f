DB 'aÿb', "ÿ"
DB '€Ãþ'
NOP ; ÿ in a comment
NOP {ÿ} // ÿ
NOP
