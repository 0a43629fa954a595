#!/usr/bin/env bash
# Pause mode and the mouse: SPACE pauses and the title says how to go on;
# the square cursor follows the pointer's movement over the window; the
# pointer is never captured, so it leaves the window freely and shows
# outside it; a quick flick while the colonies run pauses; both buttons go
# on; the desktop pointer is hidden over the graphics screen and shown over
# text screens.
# Usage: pause.sh QUORL QUORL-HEADLESS SOURCEDIR QUORL-E2E
set -euo pipefail
source "$3/tests/e2e/lib.sh"
e2eargs "$@"
startx
paused='^QUORL - paused: the mouse moves the square; ENTER or both mouse buttons go on$'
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

echo "== SPACE pauses; the mouse moves the square; the pointer leaves freely; both buttons go on"
key space
waittitle "$paused"
[ "$(pointer)" = hidden ] || fail "the pointer shows in pause mode"
cursormoves "after SPACE"
# Out of the window, to the screen's corner: a captured pointer would be
# held in the window (or brought back to it).
xdotool mousemove 5 5
sleep 0.3
[ "$(xdotool getmouselocation --shell | grep -E '^(X|Y)=' | tr '\n' ' ')" = "X=5 Y=5 " ] ||
    fail "the pointer is held by the paused window: $(xdotool getmouselocation)"
[ "$(pointer)" = shown ] || fail "the pointer is hidden outside the paused window"
[[ "$(title)" =~ $paused ]] || fail "leaving the window ended pause mode: $(title)"
xdotool mousemove --window "$wid" 300 300
sleep 0.2
[ "$(pointer)" = hidden ] || fail "the pointer shows over the paused window after coming back"
cursormoves "after coming back"
# Driven into the screen's top left corner the square beeps at the edges:
# the sound device opens for the tones and closes two seconds after them
# (its thread runs only while it is open).
soundthreads() { cat /proc/"$pid"/task/*/comm 2>/dev/null | grep -c '^SDLAudio' || true; }
[ "$(soundthreads)" = 0 ] || fail "the sound device is open before any tone"
xdotool mousemove --window "$wid" 1270 950
sleep 0.2
for step in $(seq 30); do
    xdotool mousemove --window "$wid" $((1270 - 42 * step)) $((950 - 31 * step))
    sleep 0.02
done
for _ in $(seq 20); do
    [ "$(soundthreads)" != 0 ] && break
    sleep 0.05
done
[ "$(soundthreads)" != 0 ] || fail "no sound device for the beeps at the screen's edge"
sleep 3.5
[ "$(soundthreads)" = 0 ] || fail "the sound device is still open 3.5 s after the beeps"
echo "beeps at the edge: the sound device opened and closed again"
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
