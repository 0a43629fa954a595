#!/usr/bin/env bash
# What the sweep's default records (colony statistics, lineage and genomes)
# cost in throughput, measured from outside: the same runs with them and
# without, alternating, ROUNDS times; the medians and their ratio, and the
# records' bytes per run per million cycles.
# Usage: bench/records-bench.sh BUILD-DIR [JOBS] [ROUNDS]
# QUORL_BENCH_CYCLES (default 2000000) and QUORL_BENCH_SETTINGS (lines of
# [settings], default none) choose the runs. Build in Release for figures.
set -euo pipefail
build=${1:?usage: records-bench.sh BUILD-DIR [JOBS] [ROUNDS]}
jobs=${2:-$(nproc)}
rounds=${3:-5}
sweep=$(cd "$build" && pwd)/quorl-sweep
cycles=${QUORL_BENCH_CYCLES:-2000000}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

experiment() {  # NAME RECORDS(true|false)
  {
    printf 'name = "%s"\ncycles = %s\nreplicates = %s\n' "$1" "$cycles" "$jobs"
    printf '[settings]\n%s\n' "${QUORL_BENCH_SETTINGS:-}"
    printf '[outputs]\nworld = false\nscreen = false\nscores = true\n'
    printf 'colonystats = %s\nlineage = %s\ngenomes = %s\n' "$2" "$2" "$2"
  } >"$1.toml"
}
timed() {  # NAME: wall seconds of a fresh sweep
  rm -rf "$1.out"
  local start end
  start=$(date +%s.%N)
  "$sweep" run "$1.toml" "$1.out" --jobs "$jobs" --no-summary --quiet
  end=$(date +%s.%N)
  awk "BEGIN { printf \"%.4f\", $end - $start }"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

experiment none false
experiment records true
echo "records benchmark: $jobs runs of $cycles cycles at once, $rounds rounds, on $(nproc) cores"
: >none.times
: >records.times
for _ in $(seq "$rounds"); do
  timed none >>none.times
  echo >>none.times
  timed records >>records.times
  echo >>records.times
done
tn=$(median <none.times)
tr=$(median <records.times)
printf 'without records: %s s (median)\n' "$tn"
printf 'with colony statistics, lineage and genomes: %s s (median)\n' "$tr"
awk "BEGIN { printf \"throughput: %.3f of the run without records (goal: at least 0.95)\n\", $tn / $tr }"
for f in colonystats.csv lineage.csv genomes.csv; do
  bytes=$(cat records.out/runs/*/"$f" 2>/dev/null | wc -c)
  awk "BEGIN { printf \"%-16s %8.0f bytes per run per million cycles\n\", \"$f\", $bytes / $jobs / ($cycles / 1e6) }"
done
