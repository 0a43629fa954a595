#!/usr/bin/env bash
# How the cycle's cost grows with the number of ants: quorl-headless runs at
# the defaults with several colony and ant counts, pinned to one core, its CPU
# time (user and system) taken from outside. A short run of one breeding
# period is taken off a long one, so start-up does not count, and the median
# time per cycle is fitted as fixed + per-ant * ants by least squares on the
# relative error (and beside it with a part per colony too). Printed: the
# time per cycle of each shape, the fits and the largest relative residual
# (how far from a straight line). With valgrind there, the instructions per
# cycle (cachegrind) at 1x2, 1x7 and 6x7 give the parts in instructions too;
# they do not move with the load on the machine.
# Usage: bench/linear.sh [BUILD_DIR] [OPTION...]
#   Options go to every run of quorl-headless (e.g. --set screenwrap=1).
#   REPS (default 9) runs of each, CORE (default 3) the core, STEPS (default
#   12000000) ant-steps in each long run, INSTR=0 leaves out cachegrind,
#   PERIOD (default 2048) the breeding period when an option changes it.
set -euo pipefail
build=${1:-build/rel}
shift || true
headless=$(realpath "$build/quorl-headless")
reps=${REPS:-9}
core=${CORE:-3}
steps=${STEPS:-12000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# colonies x ants in each colony
shapes=("1 2" "1 4" "1 7" "2 4" "3 4" "4 5" "6 2" "6 7")
# The breeding period (breedcycles + 1): each run breeds a whole number of
# times, the short run once.
period=${PERIOD:-2048}

# CPU nanoseconds of one command, its output thrown away.
cpu() {
    local TIMEFORMAT='%3U %3S'
    { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{printf "%.0f\n", ($1 + $2) * 1e9}'
}
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
# The long run's cycles: about STEPS ant-steps, whole breeding periods, at
# least two.
longcycles() {
    local c=$((((steps / $1 + period - 1) / period) * period))
    echo $((c > period ? c : 2 * period))
}

# Round robin over the shapes, so that a change of load meets them all; each
# round starts from other colonies (the clock seeds them), the same for every
# shape, since the cost of an ant depends on its genome.
for ((i = 0; i < reps; i++)); do
    for shape in "${shapes[@]}"; do
        read -r k n <<<"$shape"
        tag=${k}x$n
        cpu taskset -c "$core" "$headless" --clock "$((i + 1))" --quiet --start --keys "wait:$(longcycles $((k * n)))" \
            --set colonycount="$k" --set antspercolony="$n" "$@" >>"$tag.long"
        cpu taskset -c "$core" "$headless" --clock "$((i + 1))" --quiet --start --keys "wait:$period" \
            --set colonycount="$k" --set antspercolony="$n" "$@" >>"$tag.short"
    done
done

printf '%-8s %6s %10s %12s %10s %10s\n' shape ants cycles "ns/cycle" "ns/ant" residual
: >points
for shape in "${shapes[@]}"; do
    read -r k n <<<"$shape"
    tag=${k}x$n
    cycles=$(longcycles $((k * n)))
    l=$(median <"$tag.long")
    s=$(median <"$tag.short")
    awk -v k="$k" -v a=$((k * n)) -v l="$l" -v s="$s" -v c="$cycles" -v p="$period" -v t="$tag" \
        'BEGIN {printf "%s %d %d %d %.3f\n", t, k, a, c, (l - s) / (c - p)}' >>points
done
# Least squares on the relative error (each point weighted by 1/y^2), since
# a timed run's noise is a share of its time: fixed + per-ant * ants, and
# beside it fixed + per-colony * colonies + per-ant * ants.
awk '{n++; t[n]=$1; k[n]=$2; x[n]=$3; c[n]=$4; y[n]=$5}
    function solve3(m, v, r,    d, i, j, q) {
        d = det3(m)
        for (i = 1; i <= 3; i++) {
            for (j = 1; j <= 9; j++) q[j] = m[j]
            for (j = 0; j < 3; j++) q[3*j + i] = v[j + 1]
            r[i] = det3(q) / d
        }
    }
    function det3(m) {
        return m[1]*(m[5]*m[9] - m[6]*m[8]) - m[2]*(m[4]*m[9] - m[6]*m[7]) + m[3]*(m[4]*m[8] - m[5]*m[7])
    }
    END {
        for (i = 1; i <= n; i++) if (y[i] <= 0) {
            print t[i] ": no time per cycle measured; the runs are too short (STEPS)" > "/dev/stderr"
            exit 1
        }
        for (i = 1; i <= n; i++) {
            w = 1 / (y[i]*y[i]); sw += w; sx += w*x[i]; sy += w*y[i]; sxx += w*x[i]*x[i]; sxy += w*x[i]*y[i]
            f[i,1] = 1; f[i,2] = k[i]; f[i,3] = x[i]
            for (a = 1; a <= 3; a++) { v[a] += w*f[i,a]*y[i]; for (b = 1; b <= 3; b++) m[3*(a-1) + b] += w*f[i,a]*f[i,b] }
        }
        b = (sw*sxy - sx*sy) / (sw*sxx - sx*sx); a = (sy - b*sx) / sw
        solve3(m, v, r)
        for (i = 1; i <= n; i++) {
            e = (y[i] - (a + b*x[i])) / y[i]; if (e < 0) e = -e; if (e > worst) worst = e
            e3 = (y[i] - (r[1] + r[2]*k[i] + r[3]*x[i])) / y[i]; if (e3 < 0) e3 = -e3; if (e3 > worst3) worst3 = e3
            printf "%-8s %6d %10d %12.1f %10.2f %9.1f%%\n", t[i], x[i], c[i], y[i], y[i]/x[i], 100*e
        }
        printf "fit: %.1f ns per cycle fixed + %.2f ns per ant, largest residual %.1f%%\n", a, b, 100*worst
        printf "fit: %.1f ns fixed + %.1f ns per colony + %.2f ns per ant, largest residual %.1f%%\n", \
            r[1], r[2], r[3], 100*worst3
    }' points

# Instructions, which other load does not change: per cycle from two cycle
# counts, at 1x2, 1x7 and 6x7, which fix the three parts exactly.
if [[ ${INSTR:-1} != 0 ]] && command -v valgrind >/dev/null; then
    instr() {
        valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null "$headless" --clock 1 --quiet \
            --start --keys "wait:$3" --set colonycount="$1" --set antspercolony="$2" "${@:4}" 2>&1 |
            awk '/I *refs:/ {gsub(",", "", $4); print $4}'
    }
    lo=$period
    hi=$((9 * period))
    : >ipoints
    for shape in "1 2" "1 7" "6 7"; do
        read -r k n <<<"$shape"
        a=$(instr "$k" "$n" "$lo" "$@")
        b=$(instr "$k" "$n" "$hi" "$@")
        echo "${k}x$n $((k * n)) $(((b - a) / (hi - lo)))" >>ipoints
    done
    awk '{t[NR]=$1; x[NR]=$2; y[NR]=$3; printf "instructions: %s %d per cycle\n", $1, $3}
        END {
            b = (y[3] - y[1]) / (x[3] - x[1])
            printf "instructions: %.0f per cycle fixed + %.0f per ant (%s and %s)\n", y[1] - b*x[1], b, t[1], t[3]
            a = (y[2] - y[1]) / (x[2] - x[1]); c = (y[3] - y[2]) - a * (x[3] - x[2]); c /= 5
            printf "instructions: %.0f fixed + %.0f per colony + %.0f per ant\n", y[1] - c - a*x[1], c, a
        }' ipoints
fi
