" Vim and Neovim compiler plugin for tarnel: reads the findings of tarnel-lint
" and the messages that builds through tarnel-image print, one a line:
"   path:line:column: error: message
"   path:line:column: warning: message
" :compiler tarnel, then :make (tarnel-lint on the current file) or, for a
" build, :set makeprg=make (or cmake --build build) first. tarnel's own
" console text around them (the banner, "FILE line N : message" and the
" source line under it, the summary) is left out: every message of it is
" also printed in the form above.
if exists('current_compiler')
  finish
endif
let current_compiler = 'tarnel'

if exists(':CompilerSet') != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

CompilerSet makeprg=tarnel-lint\ %:S
CompilerSet errorformat=%f:%l:%c:\ %trror:\ %m,%f:%l:%c:\ %tarning:\ %m,%-G%.%#

let &cpo = s:cpo_save
unlet s:cpo_save
