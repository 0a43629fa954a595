#!/usr/bin/env bash
# The window's speed beside quorl-headless of the same build, on one pinned
# core. The speed of this machine's cores drifts by half and more within
# seconds, so the two take turns in rounds a few seconds long: the window (in
# a virtual X server, at slowdown 0) is stopped, `quorl-headless --clock 1
# --quiet --keys 'ENTER wait:CYCLES'` runs (its closing line gives its
# cycles/s), the window goes on, and of its speed reports (QUORL_STATS, one a
# second, what the title shows) the first after it goes on is dropped, as
# it spans the stop, and the next is the round's. Each round also counts
# cycles per CPU second (the headless run's, and the window's cycle thread's
# over its report), which time the core gives to other processes does not
# move. Printed: every round, the median and the best of each side with
# their ratio, and the median of the rounds' own ratios (1.00: the window is
# as fast).
# Usage: bench/window-ratio.sh [BUILD_DIR]
#   ROUNDS (default 15), CORE (default 11) the core, CYCLES (default
#   1000000) of each headless run. DRAWCORE moves the window's other
#   threads (the sound device's; it draws on the cycle's) to a core of their
#   own; by default they share CORE with the cycle.
set -euo pipefail
build=${1:-build/rel}
realquorl=$(realpath "$build/quorl")
headless=$(realpath "$build/quorl-headless")
rounds=${ROUNDS:-15}
core=${CORE:-11}
cycles=${CYCLES:-1000000}
drawcore=${DRAWCORE:-}
work=$(mktemp -d)
source "$(dirname "$0")/../tests/e2e/lib.sh"
trap 'kill -CONT "${pid:-0}" 2>/dev/null; stopx; rm -rf "$work"' EXIT
startx
export QUORL_STATS=1
hz=$(getconf CLK_TCK)
# startquorl starts $quorl by exec, so the pinned program keeps its pid.
quorl="$work/pinned"
printf '#!/bin/sh\nexec taskset -c %s "%s" "$@"\n' "$core" "$realquorl" >"$quorl"
chmod +x "$quorl"

median() { sort -g | awk '{v[NR] = $1} END {print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
best() { sort -g | tail -1; }
# The cycle thread's CPU ticks (user and system).
cputicks() { awk '{print $14 + $15}' "/proc/$pid/task/$pid/stat"; }
reports() { grep -c 'cycles/s' "$work/err" || true; }
waitreports() {
    for _ in $(seq 1000); do
        [ "$(reports)" -ge "$1" ] && return 0
        sleep 0.01
    done
    fail "only $(reports) speed reports"
}

# Its closing line ("quorl-headless: N cycles in T s, R cycles/s"), and its
# cycles per CPU second.
headlessrun() {
    local rate
    rate=$(/usr/bin/time -f '%U %S' -o "$work/time" taskset -c "$core" "$headless" --clock 1 --quiet \
        --keys "ENTER wait:$cycles" 2>&1 >/dev/null | sed -n 's/^quorl-headless: .* s, \([0-9.]*\) cycles\/s$/\1/p')
    echo "$rate $(awk -v c="$cycles" '{print c / ($1 + $2)}' "$work/time")"
}

# The window's next report after it goes on but one, and its cycles per
# CPU second over that report.
windowround() {
    local n a b rate
    n=$(reports)
    kill -CONT "$pid"
    waitreports $((n + 1))
    a=$(cputicks)
    waitreports $((n + 2))
    b=$(cputicks)
    kill -STOP "$pid"
    rate=$(grep 'cycles/s' "$work/err" | sed -n "$((n + 2))s/^quorl: \([0-9.]*\) cycles\/s.*/\1/p")
    echo "$rate $(awk -v r="$rate" -v t=$((b - a)) -v hz="$hz" 'BEGIN {print t ? r / (t / hz) : 0}')"
}

echo "core $core${drawcore:+, other threads on $drawcore}; load $(cut -d' ' -f1-3 /proc/loadavg)"
startquorl
key Return
waittitle 'cycles/s$'
if [ -n "$drawcore" ]; then
    for task in /proc/"$pid"/task/*; do
        [ "${task##*/}" = "$pid" ] || taskset -pc "$drawcore" "${task##*/}" >/dev/null
    done
fi
waitreports 2
kill -STOP "$pid"
: >"$work/rounds"
for i in $(seq "$rounds"); do
    read -r h hc < <(headlessrun)
    read -r w wc < <(windowround)
    echo "$h $w $hc $wc" >>"$work/rounds"
    awk -v i="$i" -v h="$h" -v w="$w" -v hc="$hc" -v wc="$wc" 'BEGIN {
        printf "round %2d: headless %8.0f, window %8.0f cycles/s, ratio %.3f; per CPU second %8.0f, %8.0f, ratio %.3f\n",
            i, h, w, w / h, hc, wc, wc / hc
    }'
done
kill -CONT "$pid"
key q
waitexit
col() { awk -v n="$1" '{print $n}' "$work/rounds"; }
ratios() { awk -v a="$1" -v b="$2" '$b > 0 {print $a / $b}' "$work/rounds"; }
summary() {
    local hm wm hb wb
    hm=$(col "$2" | median)
    wm=$(col "$3" | median)
    hb=$(col "$2" | best)
    wb=$(col "$3" | best)
    awk -v what="$1" -v hm="$hm" -v wm="$wm" -v hb="$hb" -v wb="$wb" -v r="$(ratios "$3" "$2" | median)" 'BEGIN {
        printf "%s: median headless %.0f, window %.0f, ratio %.3f; best %.0f, %.0f, ratio %.3f; median of the rounds %.3f\n",
            what, hm, wm, wm / hm, hb, wb, wb / hb, r
    }'
}
summary "cycles/s" 1 2
summary "per CPU second" 3 4
echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
