#!/usr/bin/env bash
# The manual pages: well-formed for man, listing exactly the options that
# --help lists and the settings that --show-params lists, for both programs.
# Usage: manpages.sh MAN-DIR PATH-TO-quorl-headless [PATH-TO-quorl]
set -uo pipefail
mandir=$1
shift
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
for bin in "$@"; do
  name=${bin##*/}
  page=$mandir/$name.6
  [ -f "$page" ] || { fail "no manual page $page"; continue; }
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$name(6): man warns: $warnings"
  # The terms of the OPTIONS section, and the option lines of --help.
  fromman=$(awk '/^\.SH OPTIONS/ { on = 1; next } /^\.SH/ { on = 0 }
                 on && prev == ".TP" { gsub(/\\f\[[A-Z]*\]/, ""); print $1 } { prev = $0 }' "$page" | sort)
  fromhelp=$("$bin" --help | sed -n 's/^  \(--[a-z-]*\|FILE\)\( .*\)\?$/\1/p' | sort)
  [ -n "$fromhelp" ] || fail "$name --help lists no options"
  if [ "$fromman" != "$fromhelp" ]; then
    fail "$name: --help and $name(6) disagree:"
    diff <(echo "$fromhelp") <(echo "$fromman") | sed -n 's/^</  only in --help:/p; s/^>/  only in the manual:/p'
  fi
  # The SETTINGS section lists the settings --show-params prints, in its
  # order.
  mansettings=$(awk '/^\.SH SETTINGS/ { on = 1; next } /^\.SH/ { on = 0 }
                     on && prev == ".TP" { gsub(/\\f\[[A-Z]*\]/, ""); print $1 } { prev = $0 }' "$page")
  shown=$("$bin" --show-params | sed -n 's/^\([a-z0-9]*\) = .*/\1/p')
  [ "$(echo "$shown" | wc -l)" -eq 38 ] || fail "$name --show-params lists $(echo "$shown" | wc -l) settings"
  [ "$mansettings" = "$shown" ] || fail "$name(6) SETTINGS and --show-params disagree: $(diff <(echo "$shown") <(echo "$mansettings") | grep '^[<>]' | head -n 3)"
  # Both pages name their exit statuses and give examples.
  grep -q '^\.SH EXIT STATUS' "$page" || fail "$name(6) has no EXIT STATUS"
  grep -q '^\.SH EXAMPLES' "$page" || fail "$name(6) has no EXAMPLES"
done
[ $failures -eq 0 ] && echo "all passed"
exit $((failures > 0))
