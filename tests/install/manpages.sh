#!/usr/bin/env bash
# The manual pages: well-formed for man, listing exactly the options that
# --help lists and the settings that --show-params lists, for the programs;
# quorl-sweep's page, exactly the commands and the options that its --help
# and its commands' --help list.
# Usage: manpages.sh MAN-DIR PATH-TO-quorl-headless [PATH-TO-quorl]
# (quorl-sweep beside quorl-headless)
set -uo pipefail
mandir=$1
shift
sweep=$(dirname "$1")/quorl-sweep
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# The first words of the terms of section $1 of page $2 (subsections too).
terms() {
  awk -v section="$1" '$0 == ".SH " section { on = 1; next } /^\.SH/ { on = 0 }
                       on && prev == ".TP" { gsub(/\\f\[[A-Z]*\]/, ""); print $1 } { prev = $0 }' "$2"
}
# Well-formed for man, with exit statuses and examples.
checkpage() {  # NAME PAGE
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$2" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$1(6): man warns: $warnings"
  grep -q '^\.SH EXIT STATUS' "$2" || fail "$1(6) has no EXIT STATUS"
  grep -q '^\.SH EXAMPLES' "$2" || fail "$1(6) has no EXAMPLES"
}
disagree() {  # WHAT FROM-HELP FROM-MAN
  [ "$2" = "$3" ] && return
  fail "$1 disagree:"
  diff <(echo "$2") <(echo "$3") | sed -n 's/^</  only in --help:/p; s/^>/  only in the manual:/p'
}

page=$mandir/quorl-sweep.6
if [ ! -f "$page" ]; then
  fail "no manual page $page"
else
  checkpage quorl-sweep "$page"
  help=$("$sweep" --help)
  fromhelp=$(sed -n 's/^  quorl-sweep \([a-z]*\) .*/\1/p' <<<"$help" | sort)
  [ -n "$fromhelp" ] || fail "quorl-sweep --help lists no commands"
  disagree "quorl-sweep --help and the COMMANDS of quorl-sweep(6)" "$fromhelp" "$(terms COMMANDS "$page" | sort)"
  # Its options: those of quorl-sweep --help and of each command's --help.
  fromhelp=$( (grep -o -- '--[a-z-]*' <<<"$help"
              for command in $(sed -n 's/^  quorl-sweep \([a-z]*\) .*/\1/p' <<<"$help"); do
                "$sweep" "$command" --help | sed -n 's/^  \(-h,\)\?\(--[a-z-]*\).*/\2/p'
              done) | sort -u)
  disagree "quorl-sweep --help and the OPTIONS of quorl-sweep(6)" "$fromhelp" "$(terms OPTIONS "$page" | sort -u)"
fi

for bin in "$@"; do
  name=${bin##*/}
  page=$mandir/$name.6
  [ -f "$page" ] || { fail "no manual page $page"; continue; }
  checkpage "$name" "$page"
  # The terms of the OPTIONS section, and the option lines of --help.
  fromhelp=$("$bin" --help | sed -n 's/^  \(--[a-z-]*\|FILE\)\( .*\)\?$/\1/p' | sort)
  [ -n "$fromhelp" ] || fail "$name --help lists no options"
  disagree "$name: --help and $name(6)" "$fromhelp" "$(terms OPTIONS "$page" | sort)"
  # The SETTINGS section lists the settings --show-params prints, in its
  # order.
  mansettings=$(terms SETTINGS "$page")
  shown=$("$bin" --show-params | sed -n 's/^\([a-z0-9]*\) = .*/\1/p')
  [ "$(echo "$shown" | wc -l)" -eq 38 ] || fail "$name --show-params lists $(echo "$shown" | wc -l) settings"
  [ "$mansettings" = "$shown" ] || fail "$name(6) SETTINGS and --show-params disagree: $(diff <(echo "$shown") <(echo "$mansettings") | grep '^[<>]' | head -n 3)"
done
[ $failures -eq 0 ] && echo "all passed"
exit $((failures > 0))
