" Vim syntax file
" Language:    Korvix assembly (korvix-asm)
" Maintainer:  Korvix Assembler developers <korvix-dev@lists.korvix.invalid>
"
" A line is a row of words separated by blanks, commas and periods; a
" semicolon starts the comment. A tab is no separator: it belongs to the word
" it stands in, and such a word is marked as an error. A mnemonic is the first
" word, or the second after a label; directives are the first word, EQU the
" second. Letter case does not matter for mnemonics and directives; the
" number prefixes (0x, 0b, H', B') are case-sensitive.

if exists("b:current_syntax")
  finish
endif

let s:cpo_save = &cpo
set cpo&vim

syn case match

" Where a word starts and ends.
let s:start = '\%(^\|[ ,.]\)\@<='
let s:end = '\%([ ,.;]\|$\)\@='
let s:native = '\c\%(ADDWF\|ANDLW\|ANDWF\|BANK\|BCF\|BSF\|BTFSC\|BTFSS\|CALL\|CLRF\|CLRW\|CLRWDT\|DECF\|DECFSZ\|GOTO\|INCF\|INCFSZ\|IORLW\|IORWF\|IREAD\|MODE\|MOVFW\|MOVLW\|MOVMW\|MOVWF\|MOVWM\|MOVWO\|NOP\|NOTF\|PAGE\|RETI\|RETIW\|RETLW\|RETP\|RETURN\|RLF\|RRF\|SLEEP\|SUBWF\|SWAPF\|TESTF\|TRIS\|XORLW\|XORWF\)'
let s:alternative = '\c\%(ADD\|AND\|CLC\|CLR\|CLRB\|CLZ\|DEC\|DECSZ\|INC\|INCSZ\|JMP\|MOV\|MOVSZ\|NOT\|OR\|RET\|RL\|RR\|SB\|SC\|SETB\|SKIP\|SNB\|SUB\|SWAP\|TEST\|XOR\)'

" Any other word is a symbol.
exe 'syn match korvixSymbol /' . s:start . '[^ ,.;]\+/'

" The first word: a label unless it is a mnemonic or a directive, which are
" defined below it and so win where both match. A mnemonic or EQU may follow
" a label.
syn match korvixLabel /^[ ,.]*\zs[^ ,.;]\+/ nextgroup=korvixAfterLabel
syn match korvixAfterLabel /[ ,.]\+/ contained nextgroup=korvixSecondNative,korvixSecondAlternative,korvixEqu
exe 'syn match korvixSecondNative /' . s:native . s:end . '/ contained'
exe 'syn match korvixSecondAlternative /' . s:alternative . s:end . '/ contained'
exe 'syn match korvixEqu /\cEQU' . s:end . '/ contained'

" Operands: each pattern takes a whole word.
exe 'syn match korvixBadNumber /' . s:start . '\%(+*[0-9]\|0x\|0b\|\$\|H''\|B''\)[^ ,.;]*/'
exe 'syn match korvixDecimal /' . s:start . '+*[0-9][0-9+]*[dD]\=' . s:end . '/'
exe 'syn match korvixBinary /' . s:start . '+*[01][01+]*[bB]' . s:end . '/'
exe 'syn match korvixHex /' . s:start . '+*[0-9][0-9A-Fa-f+]*[hH]' . s:end . '/'
exe 'syn match korvixBinary /' . s:start . '\%(0b[01][01+]*\|B''[01][01+]*''\)' . s:end . '/'
exe 'syn match korvixHex /' . s:start . '\%(+*0x[0-9A-Fa-f][0-9A-Fa-f+]*\|+*\$[0-9A-Fa-f][0-9A-Fa-f+]*\|H''[0-9A-Fa-f][0-9A-Fa-f+]*''\)' . s:end . '/'
exe 'syn match korvixCharacter /' . s:start . '''\%([^'']*''\|.*$\)' . s:end . '/'
exe 'syn match korvixString /' . s:start . '"[^"]*"\=' . s:end . '/'
exe 'syn match korvixOperator /' . s:start . '[-+&|]' . s:end . '/'
exe 'syn match korvixParen /' . s:start . '[()]' . s:end . '/'

" The first word again, over the label.
exe 'syn match korvixNative /^[ ,.]*\zs' . s:native . s:end . '/'
exe 'syn match korvixAlternative /^[ ,.]*\zs' . s:alternative . s:end . '/'
exe 'syn match korvixDirective /^[ ,.]*\zs\c\%(IFDEF\|IFNDEF\|ELSE\|ENDIF\|LIST\|NOLIST\|ORG\|MEM\)' . s:end . '/'
exe 'syn match korvixInclude /^[ ,.]*\zs\cINCLUDE' . s:end . '/ nextgroup=korvixIncludeSeparator'
syn match korvixIncludeSeparator /[ ,.]\+/ contained nextgroup=korvixIncludeName
syn match korvixIncludeName /"[^"]*"\=/ contained

" A word that holds a tab; after it, as after a label, a mnemonic may follow.
exe 'syn match korvixTabWord /' . s:start . '[^ ,.;]*\t[^ ,.;]*/'
syn match korvixTabWord /^[ ,.]*\zs[^ ,.;]*\t[^ ,.;]*/ nextgroup=korvixAfterLabel

" The comment, last: a semicolon ends every word (a quoted one aside).
syn match korvixComment /;.*$/ contains=@Spell

hi def link korvixComment           Comment
hi def link korvixLabel             Label
hi def link korvixNative            Statement
hi def link korvixSecondNative      korvixNative
hi def link korvixAlternative       Statement
hi def link korvixSecondAlternative korvixAlternative
hi def link korvixDirective         PreProc
hi def link korvixEqu               korvixDirective
hi def link korvixInclude           Include
hi def link korvixIncludeName       String
hi def link korvixString            String
hi def link korvixDecimal           Number
hi def link korvixBinary            Number
hi def link korvixHex               Number
hi def link korvixCharacter         Character
hi def link korvixOperator          Operator
hi def link korvixParen             Delimiter
hi def link korvixBadNumber         Error
hi def link korvixTabWord           Error

let b:current_syntax = "korvix"

let &cpo = s:cpo_save
unlet s:cpo_save
