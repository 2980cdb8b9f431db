" Vim filetype plugin for Korvix sources: blanks instead of tabs, which the
" assembler takes for part of a word; ; comments; :make runs korvix-asm on
" the current file and reads its messages into the quickfix list.
if exists("b:did_ftplugin")
  finish
endif
let b:did_ftplugin = 1

let s:cpo_save = &cpo
set cpo&vim

setlocal expandtab
setlocal comments=:; commentstring=;\ %s
setlocal makeprg=korvix-asm\ -q\ --color=never\ %
" FILE:LINE:COLUMN: or FILE:LINE: then error/warning/note: MESSAGE; every
" other line (the INCLUDE chain, the summary) is left out.
setlocal errorformat=%f:%l:%c:\ %t%*[a-z]:\ %m,%f:%l:\ %t%*[a-z]:\ %m,%-G%.%#

let b:undo_ftplugin = "setlocal expandtab< comments< commentstring< makeprg< errorformat<"

let &cpo = s:cpo_save
unlet s:cpo_save
