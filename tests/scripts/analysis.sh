#!/usr/bin/env bash
# The worked analysis in docs/analysis.py reproduces a summary's tests.csv
# from its timeseries.csv alone: small studies with quorl-sweep, one whose
# pairs are tested exactly and one by the normal approximation with ties.
# Skipped (77) without a Python that has pandas and scipy.
# Usage: analysis.sh PATH-TO-quorl-headless SOURCE-DIR (quorl-sweep beside it)
set -uo pipefail
sweep=$(dirname "$1")/quorl-sweep
src=$(realpath "$2")
. "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
cd "$tmp" || exit 1
python=
for p in python3 /usr/bin/python3; do
  if "$p" -c 'import pandas, scipy' 2>/dev/null; then python=$p; break; fi
done
[ -n "$python" ] || { echo "no python3 with pandas and scipy (Debian: python3-pandas python3-scipy)"; exit 77; }

cat >exact.toml <<'TOML'
name = "exact"
cycles = 30000
replicates = 5
[settings]
colonycount = 3
breedcycles = 511
[grid]
traillength = [50, 300, 800]
[outputs]
world = false
screen = false
TOML
cat >normal.toml <<'TOML'
name = "normal"
cycles = 20000
replicates = 10
metric = "top-final"
[settings]
breedcycles = 511
[grid]
colonycount = [2, 5]
[outputs]
world = false
screen = false
TOML
for study in exact normal; do
  "$sweep" run $study.toml $study --quiet || fail "$study: the sweep failed"
  "$python" "$src/docs/analysis.py" $study --check >$study.txt 2>&1 || fail "$study: $(cat $study.txt)"
done
grep -q ',exact$' exact/tests.csv || fail "no exact test in: $(cat exact/tests.csv)"
grep -q ',normal$' normal/tests.csv || fail "no normal approximation in: $(cat normal/tests.csv)"
grep -q '^mann-whitney,top-final,' normal/tests.csv || fail "the metric of normal.toml is not used: $(cat normal/tests.csv)"
[ "$(grep -c '^mann-whitney' exact/tests.csv)" -eq 3 ] || fail "exact: not the three pairs: $(cat exact/tests.csv)"

[ $failures -eq 0 ] && echo "the analysis agrees with tests.csv"
exit $((failures > 0))
