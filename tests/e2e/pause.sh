#!/usr/bin/env bash
# Pause mode and the mouse: SPACE pauses and the title says how to go on;
# relative motion moves the square cursor; a quick flick while the colonies
# run pauses; both buttons go on; the desktop pointer is hidden over the
# graphics screen and shown over text screens.
# Usage: pause.sh QUORL QUORL-HEADLESS SOURCEDIR QUORL-E2E
set -euo pipefail
source "$3/tests/e2e/lib.sh"
e2eargs "$@"
startx
paused='^QUORL - paused: ENTER or both mouse buttons to go on$'
running='^QUORL( - .* cycles/s)?$'

pointer() { "$tool" pointer; }

# Moves the mouse in small steps; the square follows in the next shot.
cursormoves() {
    import -window "$wid" "$work/before.png"
    for _ in $(seq 10); do
        xdotool mousemove_relative -- 8 4
        sleep 0.03
    done
    for _ in $(seq 30); do
        import -window "$wid" "$work/after.png"
        moved=$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1 || true)
        [ "${moved%% *}" != 0 ] && return 0
        sleep 0.1
    done
    fail "$1: the pause cursor did not follow the mouse"
}

startquorl
waittitle '^QUORL$'
xdotool mousemove --window "$wid" 300 300
sleep 0.2
[ "$(pointer)" = shown ] || fail "the pointer is hidden over the title page"
key Return
waittitle 'cycles/s$'
[ "$(pointer)" = hidden ] || fail "the pointer shows over the running colonies"

echo "== SPACE pauses; the mouse moves the square; both buttons go on"
key space
waittitle "$paused"
[ "$(pointer)" = hidden ] || fail "the pointer shows in pause mode"
cursormoves "after SPACE"
xdotool mousedown 1 mousedown 3
sleep 0.5
xdotool mouseup 1 mouseup 3
waittitle "$running"
echo "both buttons: $(title)"

echo "== a quick flick pauses"
sleep 0.5
xdotool mousemove_relative -- 200 0
waittitle "$paused"
cursormoves "after the flick"
key Return
waittitle "$running"
echo "ENTER: $(title)"
[ "$(pointer)" = hidden ] || fail "the pointer shows over the running colonies after pause mode"
key y
waittitle '^QUORL$'
sleep 0.2
[ "$(pointer)" = shown ] || fail "the pointer is hidden over the panel"
key Return
waittitle 'cycles/s$'
key q
cleanexit q
echo PASS
