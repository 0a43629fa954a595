#!/usr/bin/env bash
# cmake --install into a temporary prefix: every file in its FHS place, the
# desktop entry and MIME types valid, and the installed programs finding
# their help and examples when started from another directory.
# Usage: install.sh BUILD-DIR SOURCE-DIR
set -uo pipefail
build=$1
src=$2
. "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 || {
  cat "$tmp/install.log"
  echo "FAIL: cmake --install"
  exit 1
}

want=(games/quorl-headless games/quorl-sweep share/quorl/quorl.hlp share/quorl/quorl.inf
  share/quorl/examples/shmoo.prm share/quorl/examples/wobrel.wld
  share/applications/quorl.desktop share/mime/packages/quorl.xml
  share/icons/hicolor/scalable/apps/quorl.svg share/man/man6/quorl-headless.6.gz share/man/man6/quorl-sweep.6.gz
  share/doc/quorl/README.md share/doc/quorl/LICENSE share/doc/quorl/copyright share/doc/quorl/FONTS.md
  share/doc/quorl/HEADLESS.md share/doc/quorl/SWEEP.md)
for size in 16 22 24 32 48 64 128 256; do want+=("share/icons/hicolor/${size}x$size/apps/quorl.png"); done
[ -f "$build/quorl" ] && want+=(games/quorl share/man/man6/quorl.6.gz)
for f in "${want[@]}"; do
  [ -s "$prefix/$f" ] || fail "not installed: $f"
done
# Each PNG is the size its folder says.
for png in "$prefix"/share/icons/hicolor/*/apps/quorl.png; do
  size=${png%/apps/quorl.png}
  size=${size##*/}
  file -b "$png" | grep -q "PNG image data, ${size/x/ x }, 8-bit/color RGBA" || fail "$png: $(file -b "$png")"
done

desktop-file-validate "$prefix/share/applications/quorl.desktop" || fail "desktop-file-validate"
mkdir -p "$tmp/mime/packages"
cp "$prefix/share/mime/packages/quorl.xml" "$tmp/mime/packages/"
out=$(XDG_DATA_DIRS=$tmp update-mime-database "$tmp/mime" 2>&1) || fail "update-mime-database: $out"
[ -z "$out" ] || fail "update-mime-database warns: $out"
for type in x-quorl-world x-quorl-parameters; do
  [ -f "$tmp/mime/application/$type.xml" ] || fail "no MIME type application/$type"
done
grep -q 'application/x-quorl-world' "$tmp/mime/magic" 2>/dev/null || fail "the world type has no magic"
for type in application/x-quorl-world application/x-quorl-parameters; do
  grep -q "MimeType=.*$type;" "$prefix/share/applications/quorl.desktop" || fail "the desktop entry does not open $type"
done
for page in "$prefix"/share/man/man6/*.6.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "${page##*/}: $warnings"
done

# From another directory: h shows the installed help file, and the example
# files load.
mkdir "$tmp/elsewhere"
cd "$tmp/elsewhere" || exit 1
"$prefix/games/quorl-headless" --clock 1 --keys 'h ENTER ENTER ENTER ESC' --text help.txt >/dev/null 2>&1
grep -q 'QUORL KEYS' help.txt || fail "the installed program does not find its help: $(head -n 3 help.txt)"
grep -q "Can't find file" help.txt && fail "the installed program misses a help file"
for example in shmoo.prm wobrel.wld; do
  "$prefix/games/quorl-headless" --clock 1 --start --keys 'wait:100' "$prefix/share/quorl/examples/$example" \
    >out 2>err || fail "installed example $example: status $?: $(cat err)"
done
"$prefix/games/quorl-sweep" --version >out 2>&1 || fail "installed quorl-sweep --version: $(cat out)"
if [ -x "$prefix/games/quorl" ]; then
  "$prefix/games/quorl" --version >out 2>&1 || fail "installed quorl --version: $(cat out)"
fi
[ -z "$(ls -A "$tmp/elsewhere" | grep -v -e help.txt -e out -e err)" ] || fail "files left behind: $(ls "$tmp/elsewhere")"

[ $failures -eq 0 ] && echo "all passed"
exit $((failures > 0))
