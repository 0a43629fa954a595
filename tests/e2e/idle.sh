#!/usr/bin/env bash
# Waiting costs next to nothing: over 10 s on the title page, in the panel,
# in the help viewer, at a file prompt and in pause mode quorl uses under 1%
# of one core (user and system time from /proc/PID/stat; the goal is 0.5%,
# the rest is margin for a shared machine) and its threads wake under 20
# times a second in all (voluntary context switches, which the machine's
# load does not change): no sound thread running while silent, no renderer
# threads woken but for the cursor's blink, no polling.
# Usage: idle.sh QUORL QUORL-HEADLESS SOURCEDIR QUORL-E2E
set -euo pipefail
source "$3/tests/e2e/lib.sh"
e2eargs "$@"
startx
hz=$(getconf CLK_TCK)
seconds=10
cputicks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
wakeups() { cat /proc/"$pid"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'; }

idle() {
    local t0 t1 w0 w1
    sleep 0.5
    t0=$(cputicks)
    w0=$(wakeups)
    sleep "$seconds"
    t1=$(cputicks)
    w1=$(wakeups)
    read -r share rate < <(awk -v t=$((t1 - t0)) -v w=$((w1 - w0)) -v hz="$hz" -v s="$seconds" \
        'BEGIN {printf "%.1f %.1f\n", 100 * t / hz / s, w / s}')
    echo "$1: $share% of one core, $rate wakeups a second"
    awk -v s="$share" 'BEGIN {exit !(s < 1)}' || fail "$1 costs $share% of one core"
    awk -v r="$rate" 'BEGIN {exit !(r < 20)}' || fail "$1 wakes $rate times a second"
}

startquorl
until screentext | grep -q 'Press ENTER to begin'; do sleep 0.1; done
idle "the title page"
key y
until screentext | grep -q 'Press ENTER to get back'; do sleep 0.1; done
idle "the panel"
key Return
waittitle 'cycles/s$'
key h
waittitle '^QUORL$'
idle "the help viewer"
key Escape
waittitle 'cycles/s$'
key r
waittitle '^QUORL$'
idle "a file prompt"
key Escape
sleep 0.5
key Return
waittitle 'cycles/s$'
key space
waittitle 'paused'
idle "pause mode"
key q
cleanexit q
echo PASS
