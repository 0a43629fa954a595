#!/usr/bin/env bash
# The speed of quorl-headless beside the bare reference loop doing the same
# work (quorl-reference), in each configuration: both run alternately on one
# pinned core, each run's CPU time (user and system, so that time the core
# gives to other processes does not count) taken from outside, and the ratio
# of the medians is
# printed (1.00: the program is as fast as the bare loop), with the ratio of
# the fastest runs, which other load on the machine disturbs least. Every
# run's world file and screen must be the same for both, or the script fails.
# Usage: bench/ratio.sh [BUILD_DIR] [CONFIGURATION...]
#   REPS (default 9) runs of each, CORE (default 3) the core, SCALE (default
#   1) multiplies every configuration's cycles, CYCLES replaces them all.
set -euo pipefail
build=${1:-build/rel}
shift || true
headless=$(realpath "$build/quorl-headless")
reference=$(realpath "$build/quorl-reference")
reps=${REPS:-9}
core=${CORE:-3}
scale=${SCALE:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# 6 colonies of 7 ants, 128 states, trail 800; otherwise the defaults.
echo "2 -1 3 -5 0 1 800 7 6 128 2047 0 4 7 7 7 7 7 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0" >many.prm

# name | title key | toggle keys | cycles
configurations=(
    "defaults|ENTER||3000000"
    "6x7 ants, 128 states, trail 800|r type:many.prm||1000000"
    "screenwrap|ENTER|s|3000000"
    "permanent trails|ENTER|T|3000000"
    "FREE FOR ALL|ENTER|g|3000000"
    "bodies as lines|ENTER|t|3000000"
    "bodies as lines, slowdown 1|ENTER|t ,|1000000"
    "line trails|ENTER|i|1500000"
    "thick lines|ENTER|i I|1000000"
)

# CPU seconds of one command, its output thrown away.
cpu() {
    local TIMEFORMAT='%3U %3S'
    { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{printf "%.0f\n", ($1 + $2) * 1e9}'
}
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }

printf '%-34s %10s %10s %8s %8s %8s\n' configuration "program" "reference" "ns/ant" ratio "fastest"
for entry in "${configurations[@]}"; do
    IFS='|' read -r name title toggles cycles <<<"$entry"
    if (($#)); then
        wanted=0
        for w in "$@"; do [[ $w == "$name" ]] && wanted=1; done
        ((wanted)) || continue
    fi
    cycles=$(awk -v c="${CYCLES:-$cycles}" -v s="$scale" 'BEGIN {printf "%d", c * s}')
    warm=$(wc -w <<<"$toggles")
    total=$((warm + cycles))
    : >p.times
    : >r.times
    for ((i = 0; i < reps; i++)); do
        rm -rf frames p.wld r.wld r.png
        cpu taskset -c "$core" "$headless" --clock 1 --quiet --frames frames --every "$total" \
            --keys "$title $toggles wait:$cycles W type:p.wld ESC" >>p.times
        cpu taskset -c "$core" "$reference" "$warm" "$cycles" r.wld r.png --clock 1 --keys "$title $toggles" \
            >>r.times
        if ! cmp -s p.wld r.wld || ! cmp -s frames/frame00001.png r.png; then
            echo "$name: the program and the reference loop left different worlds" >&2
            exit 1
        fi
    done
    ants=$(awk '/^ Ant /{n++} END{print n}' p.wld)
    p=$(median <p.times)
    r=$(median <r.times)
    pmin=$(sort -n p.times | head -1)
    rmin=$(sort -n r.times | head -1)
    awk -v n="$name" -v p="$p" -v r="$r" -v c="$cycles" -v a="$ants" -v pm="$pmin" -v rm="$rmin" \
        'BEGIN {printf "%-34s %9.3fs %9.3fs %8.1f %8.2f %8.2f\n", n, p/1e9, r/1e9, p/(c*a), r/p, rm/pm}'
done
