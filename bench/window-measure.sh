#!/usr/bin/env bash
# Measures quorl in a virtual X server from outside: the CPU it uses while it
# waits (title page, panel, help viewer, file prompt, pause mode), its memory,
# and its cycles per second at slowdown 0 as its title shows them, with the
# frames it presents meanwhile (QUORL_STATS).
# Usage: window-measure.sh QUORL [SECONDS]   (10 s per state by default)
set -euo pipefail
quorl=$(realpath "$1")
seconds=${2:-10}
work=$(mktemp -d)
source "$(dirname "$0")/../tests/e2e/lib.sh"
trap 'stopx; rm -rf "$work"' EXIT
startx
export QUORL_STATS=1
hz=$(getconf CLK_TCK)
cputicks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
measure() {
    local a b
    sleep 0.5
    a=$(cputicks)
    sleep "$seconds"
    b=$(cputicks)
    awk -v t=$((b - a)) -v hz="$hz" -v s="$seconds" -v what="$1" \
        'BEGIN {printf "%-28s %5.2f%% of one core\n", what, 100 * t / hz / s}'
}
# Resident memory in MB by what maps it: the program, each shared library,
# the heap, other anonymous memory (thread stacks, the renderer's buffers)
# and shared memory (the X server's images).
memory() {
    awk '/^[0-9a-f]+-[0-9a-f]+ / {
             name = NF >= 6 ? $6 : "[anonymous]"
             if (name ~ /^\/(dev\/shm|SYSV|memfd)/ || $0 ~ /SYSV|memfd:/) name = "[shm]"
             sub(/.*\//, "", name)
             next
         }
         /^Rss:/ {rss[name] += $2; total += $2}
         END {
             printf "resident memory %6.1f MB, of which (at least 0.25 MB each):\n", total / 1024
             for (n in rss) if (rss[n] >= 256) printf "  %-25s %6.1f MB\n", n, rss[n] / 1024 | "sort -k2,2 -rn"
         }' "/proc/$pid/smaps"
}
startquorl
sleep 1
measure "waiting on the title page"
memory
key y
measure "waiting in the panel"
key Return
waittitle 'cycles/s$'
for _ in $(seq 5); do sleep 1; echo "running: $(title)"; done
measure "running at slowdown 0"
memory
key h
measure "waiting in the help viewer"
key Escape
waittitle 'cycles/s$'
key r
measure "waiting at a file prompt"
key Escape
sleep 0.5
key Return
waittitle 'cycles/s$'
key space
waittitle 'paused'
measure "waiting in pause mode"
key q
waitexit
echo "exit status $status"
grep 'frames/s' "$work/err" | sed 's/^/running: /'
