#!/usr/bin/env bash
# The Vim files of editors/vim in a headless Neovim: which files get the type
# korvix, the settings of the filetype plugin, and the syntax group of chosen
# characters of sample.kasm against the table vim_expected.txt.
#   vim_syntax_test.sh [NVIM]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
nvim="${1:-nvim}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

# Runs Vim commands on FILE with editors/vim first on the runtime path;
# what the commands write to out.txt is printed.
run_vim() {
  local file="$1"
  shift
  rm -f "$work/out.txt"
  "$nvim" --headless --clean --cmd "set rtp^=$root/editors/vim" "$@" \
    -c "qa!" "$file" >"$work/vim.log" 2>&1 || {
    fail "nvim failed on $file: $(cat "$work/vim.log")"
    return
  }
  [[ -f "$work/out.txt" ]] && cat "$work/out.txt"
}
write() {
  echo "call writefile([$1], '$work/out.txt', 'a')"
}

# Which files are Korvix sources.
cp "$here/sample.kasm" "$work/prog.kasm"
cp "$here/sample.kasm" "$work/prog.asm"
cp "$here/sample.kasm" "$work/regs.inc"
type_of() {
  local file="$1"
  shift
  run_vim "$file" "$@" -c "$(write '&filetype')"
}
[[ "$(type_of "$work/prog.kasm")" == korvix ]] || fail "*.kasm does not get the type korvix"
[[ "$(type_of "$work/prog.asm")" != korvix ]] || fail "*.asm gets the type korvix without g:korvix_asm_files"
for file in prog.asm regs.inc; do
  got="$(type_of "$work/$file" --cmd "let g:korvix_asm_files = 1")"
  [[ "$got" == korvix ]] || fail "$file gets the type '$got', not korvix, with g:korvix_asm_files = 1"
done

# The filetype plugin.
settings="$(run_vim "$work/prog.kasm" -c "$(write '&l:expandtab, &l:makeprg, &l:errorformat, &l:commentstring')")"
mapfile -t setting <<<"$settings"
[[ "${setting[0]:-}" == 1 ]] || fail "expandtab is not set in a Korvix buffer"
[[ "${setting[1]:-}" == "korvix-asm "* ]] || fail "makeprg is '${setting[1]:-}', not korvix-asm with its options"
# The errorformat of docs/editors.md, as Vim holds it (without the backslashes).
expected_efm='%f:%l:%c: %t%*[a-z]: %m,%f:%l: %t%*[a-z]: %m,%-G%.%#'
[[ "${setting[2]:-}" == "$expected_efm" ]] || fail "errorformat is '${setting[2]:-}', not '$expected_efm'"
[[ "${setting[3]:-}" == "; %s" ]] || fail "commentstring is '${setting[3]:-}', not '; %s'"

# The syntax groups.
script="$work/groups.vim"
: >"$script"
expected=()
while read -r line column group; do
  [[ -z "$line" || "$line" == "#"* ]] && continue
  expected+=("$line $column $group")
  echo "call writefile(['$line $column ' . (synID($line, $column, 1) ? synIDattr(synID($line, $column, 1), 'name') : 'none')], '$work/out.txt', 'a')" >>"$script"
done <"$here/vim_expected.txt"
((${#expected[@]} > 0)) || fail "vim_expected.txt holds no positions"
mapfile -t got < <(run_vim "$work/prog.kasm" -c "syntax on" -c "source $script")
[[ "${#got[@]}" == "${#expected[@]}" ]] || fail "Vim answered ${#got[@]} of ${#expected[@]} positions"
for i in "${!expected[@]}"; do
  if [[ "${got[$i]:-}" != "${expected[$i]}" ]]; then
    read -r line column group <<<"${expected[$i]}"
    fail "line $line column $column: $group expected, got '${got[$i]:-}': $(sed -n "${line}p" "$here/sample.kasm" | cat -A)"
  fi
done

if ((failures == 0)); then
  echo "editors/vim: ${#expected[@]} positions and the file types and settings as expected"
fi
exit $((failures > 0))
