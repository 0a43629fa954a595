#!/usr/bin/env bash
# The cost of quorl-headless's cycle beside the tight reference loop doing the
# same work (quorl-reference), per cycle, in each configuration.
#
# Time: each round runs both, alternately on one pinned core, for a long and
# a short number of cycles; a cycle's CPU time (user and system, taken from
# outside) is the difference of the two runs over the difference of their
# cycles, so start-up and the files written at the end do not count. The
# ratio reference/program is taken per round (a pair run back to back sees
# the same load) and its median printed: 1.00 is as fast as the reference,
# above 1 faster. Instructions (with valgrind there): cachegrind on runs of
# INSTR and 2*INSTR cycles, the difference per cycle, program/reference.
# Every long run's world file and screen must be the same for both, or the
# script fails.
#
# Usage: bench/ratio.sh [BUILD_DIR] [CONFIGURATION...]
#   REPS (default 9) rounds, CORE (default 3) the core, SCALE (default 1)
#   multiplies every configuration's cycles, CYCLES replaces them all,
#   INSTR (default 20000, 0 leaves cachegrind out) cycles of the shorter
#   counted run.
set -euo pipefail
build=${1:-build/rel}
shift || true
headless=$(realpath "$build/quorl-headless")
reference=$(realpath "$build/quorl-reference")
reps=${REPS:-9}
core=${CORE:-3}
scale=${SCALE:-1}
instr=${INSTR:-20000}
command -v valgrind >/dev/null || instr=0
# Everything below runs on the one core.
taskset -cp "$core" $$ >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# 6 colonies of 7 ants, 128 states, trail 800; otherwise the defaults.
echo "2 -1 3 -5 0 1 800 7 6 128 2047 0 4 7 7 7 7 7 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0" >many.prm
# One colony of two ants: the cycle's fixed part weighs most.
echo "2 -1 3 -5 0 1 300 2 1 8 2047 0 4 7 7 7 7 7 7 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0" >small.prm

# name | title key | toggle keys | cycles
configurations=(
    "defaults|ENTER||3000000"
    "1x2 ants|r type:small.prm||6000000"
    "6x7 ants, 128 states, trail 800|r type:many.prm||1000000"
    "screenwrap|ENTER|s|3000000"
    "permanent trails|ENTER|T|3000000"
    "FREE FOR ALL|ENTER|g|3000000"
    "bodies as lines|ENTER|t|3000000"
    "bodies as lines, slowdown 1|ENTER|t ,|1000000"
    "line trails|ENTER|i|1500000"
    "thick lines|ENTER|i I|1000000"
)

# CPU nanoseconds of one command, its output thrown away.
cpu() {
    local TIMEFORMAT='%3U %3S'
    { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{printf "%.0f\n", ($1 + $2) * 1e9}'
}
# Instructions of one command.
count() {
    valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null "$@" 2>&1 |
        awk '/I +refs/ {gsub(",", "", $NF); print $NF}'
}
median() { sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
# The command lines of a run of either, into cmd: cycles, world file, screen
# (a frames directory for the program, a PNG for the reference).
program() {
    rm -rf "$3"
    cmd=("$headless" --clock 1 --quiet --frames "$3" --every "$((warm + $1))"
        --keys "$title $toggles wait:$1 W type:$2 ESC")
}
referencerun() { cmd=("$reference" "$warm" "$1" "$2" "$3" --clock 1 --keys "$title $toggles"); }

printf '%-34s %9s %9s %7s %9s %9s %7s\n' configuration "ns/step" "ref" "time" "ins/step" "ref" "ins"
for entry in "${configurations[@]}"; do
    IFS='|' read -r name title toggles cycles <<<"$entry"
    if (($#)); then
        wanted=0
        for w in "$@"; do [[ $w == "$name" ]] && wanted=1; done
        ((wanted)) || continue
    fi
    cycles=$(awk -v c="${CYCLES:-$cycles}" -v s="$scale" 'BEGIN {printf "%d", c * s}')
    short=$((cycles / 10))
    warm=$(wc -w <<<"$toggles")
    : >p.cycle
    : >r.cycle
    : >ratios
    for ((i = 0; i < reps; i++)); do
        rm -f p.wld r.wld r.png
        program $cycles p.wld frames
        pl=$(cpu "${cmd[@]}")
        referencerun $cycles r.wld r.png
        rl=$(cpu "${cmd[@]}")
        if ! cmp -s p.wld r.wld || ! cmp -s frames/frame00001.png r.png; then
            echo "$name: the program and the reference loop left different worlds" >&2
            exit 1
        fi
        program $short s.wld frames
        ps=$(cpu "${cmd[@]}")
        referencerun $short s.wld s.png
        rs=$(cpu "${cmd[@]}")
        awk -v a="$pl" -v b="$ps" -v c="$((cycles - short))" 'BEGIN {print (a - b) / c}' >>p.cycle
        awk -v a="$rl" -v b="$rs" -v c="$((cycles - short))" 'BEGIN {print (a - b) / c}' >>r.cycle
        awk -v p="$pl" -v q="$ps" -v r="$rl" -v s="$rs" 'BEGIN {print (r - s) / (p - q)}' >>ratios
    done
    ants=$(awk '/^ Ant /{n++} END{print n}' p.wld)
    pi=- ri=- ir=-
    if ((instr > 0)); then
        program $instr i.wld frames
        a=$(count "${cmd[@]}")
        program $((2 * instr)) i.wld frames
        b=$(count "${cmd[@]}")
        referencerun $instr i.wld i.png
        c=$(count "${cmd[@]}")
        referencerun $((2 * instr)) i.wld i.png
        d=$(count "${cmd[@]}")
        pi=$(awk -v a="$a" -v b="$b" -v n="$instr" -v k="$ants" 'BEGIN {printf "%.1f", (b - a) / n / k}')
        ri=$(awk -v a="$c" -v b="$d" -v n="$instr" -v k="$ants" 'BEGIN {printf "%.1f", (b - a) / n / k}')
        ir=$(awk -v p="$pi" -v r="$ri" 'BEGIN {printf "%.2f", p / r}')
    fi
    awk -v n="$name" -v p="$(median <p.cycle)" -v r="$(median <r.cycle)" -v t="$(median <ratios)" -v a="$ants" \
        -v pi="$pi" -v ri="$ri" -v ir="$ir" \
        'BEGIN {printf "%-34s %9.1f %9.1f %7.2f %9s %9s %7s\n", n, p/a, r/a, t, pi, ri, ir}'
done
echo "ns/step, ins/step: per ant-step of a cycle, its fixed part shared out; time: reference/program (median of"
echo "the rounds' ratios, above 1 faster than the reference); ins: program/reference"
