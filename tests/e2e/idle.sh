#!/usr/bin/env bash
# Waiting costs nothing: over 5 s on the title page, in the panel and in
# pause mode quorl uses under 5% of one core (user and system time from
# /proc/PID/stat).
# Usage: idle.sh QUORL QUORL-HEADLESS SOURCEDIR QUORL-E2E
set -euo pipefail
source "$3/tests/e2e/lib.sh"
e2eargs "$@"
startx
hz=$(getconf CLK_TCK)
cputicks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }

# CPU time over 5 s, in per cent of one core.
idle() {
    local a b
    a=$(cputicks)
    sleep 5
    b=$(cputicks)
    share=$(awk -v t=$((b - a)) -v hz="$hz" 'BEGIN {printf "%.1f", 100 * t / hz / 5}')
    echo "$1: $share% of one core"
    awk -v s="$share" 'BEGIN {exit !(s < 5)}' || fail "$1 costs $share% of one core"
}

startquorl
until screentext | grep -q 'Press ENTER to begin'; do sleep 0.1; done
idle "the title page"
key y
until screentext | grep -q 'Press ENTER to get back'; do sleep 0.1; done
idle "the panel"
key Return
waittitle 'cycles/s$'
key space
waittitle 'paused'
idle "pause mode"
key q
cleanexit q
echo PASS
