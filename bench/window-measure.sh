#!/usr/bin/env bash
# Measures quorl in a virtual X server from outside: the CPU it uses while it
# waits (title page, pause mode, help viewer) and its cycles per second at
# slowdown 0 as its title shows them, with the frames it presents meanwhile
# (QUORL_STATS). Usage: window-measure.sh QUORL [SECONDS]
set -euo pipefail
quorl=$(realpath "$1")
seconds=${2:-5}
work=$(mktemp -d)
source "$(dirname "$0")/../tests/e2e/lib.sh"
trap 'stopx; rm -rf "$work"' EXIT
startx
export QUORL_STATS=1
hz=$(getconf CLK_TCK)
cputicks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
measure() {
    local a b
    a=$(cputicks)
    sleep "$seconds"
    b=$(cputicks)
    awk -v t=$((b - a)) -v hz="$hz" -v s="$seconds" -v what="$1" \
        'BEGIN {printf "%-28s %5.1f%% of one core\n", what, 100 * t / hz / s}'
}
startquorl
sleep 1
measure "waiting on the title page"
key Return
waittitle 'cycles/s$'
for _ in $(seq "$seconds"); do sleep 1; echo "running: $(title)"; done
measure "running at slowdown 0"
key space
waittitle 'paused'
sleep 0.5
measure "waiting in pause mode"
key Return
key h
sleep 1
measure "waiting in the help viewer"
key Escape
sleep 0.5
key Escape
sleep 0.5
key q
waitexit
echo "exit status $status"
grep 'frames/s' "$work/err" | sed 's/^/running: /'
