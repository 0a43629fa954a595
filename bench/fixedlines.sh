#!/usr/bin/env bash
# Where the cycle's fixed instructions go, line by line: cachegrind counts
# two runs of one shape that differ only in length, and the difference per
# cycle of every source line is printed, the largest first. At 1x2 this is
# the fixed part plus two ant-steps. The build needs line tables, e.g.
#   cmake -S . -B build/relg -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g
# Usage: bench/fixedlines.sh [BUILD_DIR] [OPTION...]
#   Options go to both runs of quorl-headless. COLONIES (default 1) and ANTS
#   (default 2) the shape, LINES (default 40) how many lines are printed.
set -euo pipefail
build=${1:-build/relg}
shift || true
headless=$(realpath "$build/quorl-headless")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
lo=2048
hi=$((9 * lo))
for n in "$lo" "$hi"; do
    valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file="$work/$n.out" "$headless" --clock 1 --quiet \
        --start --keys "wait:$n" --set colonycount="${COLONIES:-1}" --set antspercolony="${ANTS:-2}" "$@" \
        >/dev/null 2>&1
done
# Each file's lines are "line count" under "fl=" (the file) and "fn=".
root=$(cd "$(dirname "$0")/.." && pwd)/
awk -v lo="$lo" -v root="$root" -v cycles=$((hi - lo)) '
    FNR == 1 { sign = FILENAME ~ ("/" lo ".out$") ? -1 : 1 }
    /^fl=/ {
        fl = substr($0, 4)
        if (index(fl, root) == 1) fl = substr(fl, length(root) + 1)
        next
    }
    /^[0-9]/ { count[fl ":" $1] += sign * $2; total += sign * $2 }
    END {
        printf "%.1f instructions per cycle in all\n", total / cycles
        for (k in count) if (count[k] / cycles >= 0.5) printf "%8.2f %s\n", count[k] / cycles, k
    }' "$work/$lo.out" "$work/$hi.out" | sort -k1,1nr | head -n "$((${LINES:-40} + 1))"
