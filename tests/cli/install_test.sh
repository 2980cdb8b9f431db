#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user gets:
# the programs, the man page, the README, the documents and the examples.
#   install_test.sh BUILD_DIR WITH_WINDOW(0|1)
set -euo pipefail
build="$1"
with_window="$2"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
expect_file() {
  if [[ ! -f "$prefix/$1" ]]; then
    echo "not installed: $1"
    failures=$((failures + 1))
  fi
}
expect_program() {
  if [[ ! -x "$prefix/$1" ]]; then
    echo "not installed as a program: $1"
    failures=$((failures + 1))
  fi
}

expect_program bin/korvix-asm
expect_file share/man/man1/korvix-asm.1.gz
expect_file share/doc/korvix/README.md
expect_file share/doc/korvix/language.md
expect_file share/doc/korvix/editors.md
expect_file share/doc/korvix/examples/blink.asm
expect_file share/doc/korvix/examples/registers.inc
if [[ "$with_window" == 1 ]]; then
  expect_program bin/korvix-assembler
  expect_file share/applications/korvix-assembler.desktop
fi

# The installed program works on the installed examples.
version="$("$prefix/bin/korvix-asm" --version)"
if [[ "$version" != "korvix-asm 1.0" ]]; then
  echo "installed korvix-asm --version printed: $version"
  failures=$((failures + 1))
fi
work="$prefix/work"
cp -r "$prefix/share/doc/korvix/examples" "$work"
if ! "$prefix/bin/korvix-asm" -q "$work/blink.asm"; then
  echo "the installed korvix-asm did not assemble the installed blink.asm"
  failures=$((failures + 1))
fi

# The man page is read by man without complaint and names every option.
if command -v man >/dev/null; then
  page="$(MANWIDTH=100 man --warnings -l "$prefix/share/man/man1/korvix-asm.1.gz" 2>"$prefix/man.err")"
  if [[ -s "$prefix/man.err" ]]; then
    echo "man reports problems in korvix-asm.1.gz:"
    cat "$prefix/man.err"
    failures=$((failures + 1))
  fi
  for option in "-I DIR" "-D NAME" "--quiet" "-Werror" "--deps FILE" "--color" "--version" "EXIT STATUS"; do
    if ! grep -q -- "$option" <<<"$page"; then
      echo "the man page does not mention $option"
      failures=$((failures + 1))
    fi
  done
fi

exit $((failures > 0))
