#!/usr/bin/env bash
# bench/fixedlines.sh: a total per cycle of a cycle's size, and the step's
# own lines among the lines it names, by their place in the source tree.
# Usage: fixedlines.sh PATH-TO-quorl-headless SOURCE-DIR
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
command -v valgrind >/dev/null || exit 77
# Valgrind cannot run a build with the sanitizers in it.
"$1" --version | grep -q ', build sanitize$' && exit 77
out=$(LINES=200 "$2/bench/fixedlines.sh" "$(dirname "$1")") || fail "bench/fixedlines.sh failed"
total=$(awk 'NR == 1 && / instructions per cycle in all$/ {print int($1)}' <<<"$out")
# A cycle of two ants is a few hundred instructions: a count not taken off
# the short run's, or not shared out per cycle, lies far outside.
[ -n "$total" ] && [ "$total" -gt 100 ] && [ "$total" -lt 5000 ] || fail "no total per cycle of a cycle's size: $out"
grep -Eq '^ *[0-9.]+ behaviour/step\.cpp:[0-9]+$' <<<"$out" || fail "the step's lines are missing: $out"
listed=$(awk 'NR > 1 {s += $1} END {print int(s)}' <<<"$out")
[ "$listed" -le "$((total + 1))" ] || fail "the lines add up to $listed, more than the $total in all"
[ $failures -eq 0 ] && echo "all fixedlines checks passed"
exit $((failures > 0))
