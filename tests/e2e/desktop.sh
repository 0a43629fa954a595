#!/usr/bin/env bash
# What the desktop sees: the window carries the program's icon, and a world
# file named on the command line with --start opens straight on the running
# colonies, as a double-click on it would.
# Usage: desktop.sh QUORL QUORL-HEADLESS SOURCEDIR QUORL-E2E
set -euo pipefail
source "$3/tests/e2e/lib.sh"
e2eargs "$@"
startx
# startquorl runs $quorl as it is; a wrapper adds the arguments.
program=$quorl
quorl=$work/quorl-with-file
printf '#!/bin/sh\nexec "%s" --start "%s" "$@"\n' "$program" "$3/data/examples/wobrel.wld" >"$quorl"
chmod +x "$quorl"
startquorl
# Through a file: head leaving a pipe early would end xprop by SIGPIPE,
# which pipefail takes as a failure.
xprop -id "$wid" _NET_WM_ICON >"$work/icon" 2>/dev/null || true
icon=$(head -c 400 "$work/icon")
grep -q 'Icon (48 x 48)' <<<"$icon" || fail "the window has no 48 x 48 icon: $icon"
waittitle 'cycles/s$'
screentext | grep -q 'Press ENTER to begin' && fail "--start showed the title page"
key q
cleanexit q
echo PASS
