#!/usr/bin/env bash
# Builds the Debian package from the build and checks its name and contents.
#   package_test.sh BUILD_DIR WITH_WINDOW(0|1)
set -euo pipefail
build="$1"
with_window="$2"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || {
  cat "$out/cpack.log"
  exit 1
}
deb=("$out"/korvix_1.0*_*.deb)
if [[ ! -f "${deb[0]}" ]]; then
  echo "no korvix_1.0 package in $out:"
  ls "$out"
  exit 1
fi

failures=0
[[ "$(dpkg-deb -f "${deb[0]}" Package)" == korvix ]] || { echo "package name is not korvix"; failures=1; }
contents="$(dpkg-deb -c "${deb[0]}")"
expected=(./usr/bin/korvix-asm ./usr/share/man/man1/korvix-asm.1.gz ./usr/share/doc/korvix/README.md
          ./usr/share/doc/korvix/language.md ./usr/share/doc/korvix/examples/blink.asm)
if [[ "$with_window" == 1 ]]; then
  expected+=(./usr/bin/korvix-assembler ./usr/share/applications/korvix-assembler.desktop)
fi
for path in "${expected[@]}"; do
  if ! grep -q -- " $path\$" <<<"$contents"; then
    echo "not in the package: $path"
    failures=1
  fi
done
exit $failures
