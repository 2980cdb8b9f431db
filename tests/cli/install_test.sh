#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user gets:
# the programs, the gzipped man page, the README, the documents, the
# examples, the copyright file, the editor files and, with the window, its desktop entry.
#   install_test.sh BUILD_DIR WITH_WINDOW(0|1)
set -euo pipefail
build="$1"
with_window="$2"
prefix="$(mktemp -d)"
window_pid=
cleanup() {
  if [[ -n "$window_pid" ]]; then
    kill "$window_pid" 2>/dev/null || true
    wait "$window_pid" 2>/dev/null || true
  fi
  rm -rf "$prefix"
}
trap cleanup EXIT
source "$(dirname "${BASH_SOURCE[0]}")/layout_checks.sh"

cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}
expect_file() {
  [[ -f "$prefix/$1" ]] || fail "not installed: $1"
}
expect_program() {
  [[ -x "$prefix/$1" ]] || fail "not installed as a program: $1"
}

expect_program bin/korvix-asm
expect_file share/doc/korvix/README.md
expect_file share/doc/korvix/language.md
expect_file share/doc/korvix/editors.md
expect_file share/doc/korvix/examples/blink.asm
expect_file share/doc/korvix/examples/registers.inc
check_man_page "$prefix"
check_copyright "$prefix"
check_editor_files "$prefix"
if [[ "$with_window" == 1 ]]; then
  expect_program bin/korvix-assembler
  check_desktop_entry "$prefix"
else
  check_no_window "$prefix"
fi

# The installed program works on the installed examples.
version="$("$prefix/bin/korvix-asm" --version)"
[[ "$version" == "korvix-asm 1.0" ]] || fail "installed korvix-asm --version printed: $version"
work="$prefix/work"
cp -r "$prefix/share/doc/korvix/examples" "$work"
"$prefix/bin/korvix-asm" -q "$work/blink.asm" ||
  fail "the installed korvix-asm did not assemble the installed blink.asm"

# The window started as the desktop entry says, with %f a chosen source,
# assembles that source at once: its listing appears beside it.
entry="$prefix/share/applications/korvix-assembler.desktop"
if [[ "$with_window" == 1 && -f "$entry" ]]; then
  opened="$prefix/opened"
  cp -r "$prefix/share/doc/korvix/examples" "$opened"
  read -r -a command <<<"$(desktop_entry_field "$entry" Exec)"
  for i in "${!command[@]}"; do
    if [[ "${command[$i]}" == %f ]]; then
      command[$i]="$opened/blink.asm"
    fi
  done
  mkdir -m 700 "$prefix/runtime"
  PATH="$prefix/bin:$PATH" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$prefix/runtime" \
    "${command[@]}" >"$prefix/window.log" 2>&1 &
  window_pid=$!
  for _ in $(seq 100); do
    [[ -s "$opened/blink.lst" && -s "$opened/blink.hex" ]] && break
    kill -0 "$window_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [[ ! -s "$opened/blink.lst" || ! -s "$opened/blink.hex" ]]; then
    fail "'${command[*]}' wrote no listing and HEX file of blink.asm within 10 s: $(cat "$prefix/window.log")"
  elif ! cmp -s "$opened/blink.hex" "$work/blink.hex"; then
    fail "the window's blink.hex differs from that of korvix-asm"
  fi
fi

exit $((failures > 0))
