#!/usr/bin/env bash
# cpack -G DEB: the package's control fields, dependencies worked out from
# the programs, its files in their places, lintian without errors; as root
# (and unless QUORL_DEB_INSTALL=0) it is installed with dpkg -i, its
# programs run from another directory, and it is removed again.
# Usage: deb.sh BUILD-DIR
set -uo pipefail
build=$(realpath "$1")
. "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
(cd "$build" && cpack -G DEB -B "$tmp/pkg") >"$tmp/cpack.log" 2>&1 || {
  cat "$tmp/cpack.log"
  echo "FAIL: cpack -G DEB"
  exit 1
}
deb=$(echo "$tmp"/pkg/quorl_*.deb)
[ -f "$deb" ] || { echo "FAIL: no package in $(ls "$tmp/pkg")"; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quorl ] || fail "Package: $(field Package)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
for lib in libc6 libstdc++6 libpng16-16 libsdl2-2.0-0; do
  sed 's/ ([^)]*)//g; s/, /\n/g' <<<"$depends" | grep -qxF "$lib" || fail "Depends lacks $lib: $depends"
done

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$tmp/files"
for f in /usr/games/quorl /usr/games/quorl-headless /usr/games/quorl-sweep /usr/share/quorl/quorl.hlp /usr/share/quorl/quorl.inf \
  /usr/share/quorl/examples/shmoo.prm /usr/share/quorl/examples/wobrel.wld /usr/share/applications/quorl.desktop \
  /usr/share/mime/packages/quorl.xml /usr/share/icons/hicolor/scalable/apps/quorl.svg \
  /usr/share/icons/hicolor/48x48/apps/quorl.png /usr/share/man/man6/quorl.6.gz /usr/share/man/man6/quorl-headless.6.gz \
  /usr/share/man/man6/quorl-sweep.6.gz \
  /usr/share/doc/quorl/copyright /usr/share/doc/quorl/changelog.gz /usr/share/doc/quorl/README.md; do
  grep -qxF "$f" "$tmp/files" || fail "not in the package: $f"
done
grep -v -e '^/usr/' -e '^/$' "$tmp/files" && fail "files outside /usr"

lintian --fail-on error "$deb" >"$tmp/lintian" 2>&1
rc=$?
grep -v 'running with root privileges' "$tmp/lintian"
[ $rc -eq 0 ] || fail "lintian finds errors"

if [ "$(id -u)" -eq 0 ] && [ "${QUORL_DEB_INSTALL:-1}" != 0 ]; then
  if dpkg-query -W -f='${Status}' quorl 2>/dev/null | grep -q 'install ok installed'; then
    echo "note: a quorl package is installed already; not installing over it"
  else
    dpkg -i "$deb" >"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log"; fail "dpkg -i"; }
    cd /
    /usr/games/quorl-headless --version | grep -q '^quorl-headless ' || fail "installed quorl-headless --version"
    /usr/games/quorl --version | grep -q '^quorl ' || fail "installed quorl --version"
    /usr/games/quorl-sweep --version | grep -q '^quorl-sweep ' || fail "installed quorl-sweep --version"
    /usr/games/quorl-headless --clock 1 --keys 'h ENTER ENTER ENTER ESC' --text "$tmp/help.txt" >/dev/null 2>&1
    grep -q 'QUORL KEYS' "$tmp/help.txt" || fail "the installed package does not find its help"
    /usr/games/quorl-headless --clock 1 --start --keys wait:100 /usr/share/quorl/examples/wobrel.wld >/dev/null 2>&1 ||
      fail "the installed package does not load its example world"
    dpkg -r quorl >"$tmp/dpkg.log" 2>&1 || { cat "$tmp/dpkg.log"; fail "dpkg -r"; }
    [ -e /usr/games/quorl ] && fail "dpkg -r left /usr/games/quorl"
  fi
fi

[ $failures -eq 0 ] && echo "all passed"
exit $((failures > 0))
