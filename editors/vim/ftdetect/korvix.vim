" Korvix sources: *.kasm always. *.asm and *.inc belong to many assemblers;
" with  let g:korvix_asm_files = 1  in your vimrc they are Korvix sources as
" well. "set filetype" rather than "setfiletype": Vim and Neovim have given
" them the type asm already, which setfiletype would keep.
autocmd BufNewFile,BufRead *.kasm set filetype=korvix
autocmd BufNewFile,BufRead *.asm,*.inc
      \ if get(g:, 'korvix_asm_files', 0) | set filetype=korvix | endif
