#!/usr/bin/env bash
# Leaving by the window's close button, as the window manager asks for it,
# from the running colonies, the panel, the help viewer and a file prompt:
# exit status 0, the exit screen, and no file left behind; from pause mode
# by the close button and by SIGTERM, at once.
# Usage: leaving.sh QUORL QUORL-HEADLESS SOURCEDIR QUORL-E2E
set -euo pipefail
source "$3/tests/e2e/lib.sh"
e2eargs "$@"
startx

# Starts quorl, runs the colonies and presses a key that opens a text screen
# showing a line, then closes the window.
closefrom() {
    startquorl
    waittitle '^QUORL$'
    key Return
    waittitle 'cycles/s$'
    if [ -n "$2" ]; then
        key "$2"
        for _ in $(seq 100); do
            screentext | grep -q "$3" && break
            sleep 0.1
        done
        screentext | grep -q "$3" || fail "$1: no '$3' on the screen"
    fi
    "$tool" close "$wid"
    cleanexit "closing from $1"
    [ -z "$(ls -A "$work/run")" ] || fail "closing from $1 left $(ls -A "$work/run")"
    echo "$1: status 0, the exit screen, no file"
}

closefrom "the colonies" "" ""
closefrom "the panel" y 'Press ENTER to get back'
closefrom "the help viewer" h '[a-z]'
closefrom "the parameter file prompt" w '\.prm'
closefrom "the world file prompt" W '\.wld'

# Pause mode sleeps until an event: the close button and SIGTERM still end
# it at once.
for how in close TERM; do
    startquorl
    key Return
    waittitle 'cycles/s$'
    key space
    waittitle 'paused'
    sleep 1.5
    t0=$(nowms)
    if [ "$how" = close ]; then "$tool" close "$wid"; else kill -TERM "$pid"; fi
    cleanexit "$how in pause mode"
    took=$(($(nowms) - t0))
    echo "pause mode, $how: status 0, the exit screen, after $took ms"
    [ "$took" -lt 900 ] || fail "pause mode took $took ms to answer $how"
done
echo PASS
