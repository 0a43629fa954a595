#!/usr/bin/env bash
# bench/linear.sh in short: every shape gets a time per cycle and both fits
# are printed.
# Usage: linear.sh PATH-TO-quorl-headless SOURCE-DIR
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
out=$(STEPS=2000000 REPS=1 CORE=0 INSTR=0 "$2/bench/linear.sh" "$(dirname "$1")") || fail "bench/linear.sh failed"
rows=$(awk '$1 ~ /^[0-9]x[0-9]$/ && $4 > 0 {n++} END {print n + 0}' <<<"$out")
[ "$rows" -eq 8 ] || fail "$rows shapes with a time per cycle, wanted 8: $out"
[ "$(grep -c '^fit: .* per ant, largest residual' <<<"$out")" -eq 2 ] || fail "the fits are missing: $out"
[ $failures -eq 0 ] && echo "all linear checks passed"
exit $((failures > 0))
