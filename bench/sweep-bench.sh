#!/usr/bin/env bash
# Throughput, memory and overhead of quorl-sweep run, measured from outside.
# Usage: bench/sweep-bench.sh BUILD-DIR [JOBS] [--big]
#   1. the same 4 x JOBS short runs with one worker and with JOBS workers,
#      side by side: the sweep's cycles/s over JOBS x the one worker's;
#   2. memory: the peak resident size with one worker and with JOBS workers,
#      and what each further run in flight adds;
#   3. the per-run cost beyond the simulation: 1000 runs of one cycle;
#   4. with --big: 1000 runs of 100000 cycles, the wall time against the
#      simulation's own time (the runs' seconds summed over JOBS workers).
# Build in Release for real figures. Outputs go to a temporary folder.
set -euo pipefail
build=${1:?usage: sweep-bench.sh BUILD-DIR [JOBS] [--big]}
jobs=${2:-$(nproc)}
big=${3:-}
sweep=$(cd "$build" && pwd)/quorl-sweep
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

calc() { awk "BEGIN { printf \"%.6f\", $* }"; }
experiment() {  # NAME CYCLES REPLICATES
  printf 'name = "%s"\ncycles = %s\nreplicates = %s\n[outputs]\nworld = false\nscreen = false\n' "$1" "$2" "$3" >"$1.toml"
}
# Wall seconds of a sweep, and its peak resident size in kB when /usr/bin/time is there.
timed() {  # NAME JOBS
  local start end
  start=$(date +%s.%N)
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M -o "$1.rss" "$sweep" run "$1.toml" "$1.out" --jobs "$2" --no-summary --quiet
  else
    "$sweep" run "$1.toml" "$1.out" --jobs "$2" --no-summary --quiet
    echo 0 >"$1.rss"
  fi
  end=$(date +%s.%N)
  calc "$end - $start"
}
runseconds() {  # NAME: the runs' own seconds, summed
  cat "$1".out/runs/*/run.json | sed -n 's/^  "seconds": \([0-9.e+-]*\),$/\1/p' | awk '{ s += $1 } END { printf "%.6f", s }' 
}

cycles=${QUORL_BENCH_CYCLES:-100000}
runs=$((4 * jobs))
echo "quorl-sweep benchmark: $jobs workers on $(nproc) cores; $runs runs of $cycles cycles"

# 1. Side by side: the same runs with one worker, then with all of them.
experiment single $cycles $runs
cp single.toml multi.toml
t1=$(timed single 1)
tn=$(timed multi "$jobs")
r1=$(calc "$runs * $cycles / $t1")
rn=$(calc "$runs * $cycles / $tn")
ratio=$(calc "$rn / ($jobs * $r1)")
printf 'one worker:  %.0f cycles/s (%.2f s)\n' "$r1" "$t1"
printf '%d workers: %.0f cycles/s (%.2f s)\n' "$jobs" "$rn" "$tn"
printf 'throughput: %.3f of %d x one worker (goal: at least 0.8)\n' "$ratio" "$jobs"

# 2. Memory.
m1=$(cat single.rss)
mn=$(cat multi.rss)
if [ "$m1" -gt 0 ]; then
  per=$(( (mn - m1) / (jobs > 1 ? jobs - 1 : 1) ))
  echo "peak resident size: ${m1} kB with one worker, ${mn} kB with $jobs; ${per} kB for each further run in flight"
fi

# 3. The fixed cost of a run: 1000 runs of one cycle each.
experiment tiny 1 1000
tt=$(timed tiny "$jobs")
printf '1000 runs of 1 cycle: %.2f s wall, %.2f ms a run on %d workers\n' "$tt" "$(calc "$tt * $jobs")" "$jobs"

# 4. 1000 runs of 100000 cycles: wall time beyond the simulation itself.
if [ "$big" = --big ]; then
  experiment big 100000 1000
  tb=$(timed big "$jobs")
  sim=$(runseconds big)
  printf '1000 runs of 100000 cycles: %.1f s wall; the runs themselves %.1f s, %.1f s on each of %d workers; overhead %.1f s\n' \
    "$tb" "$sim" "$(calc "$sim / $jobs")" "$jobs" "$(calc "$tb - $sim / $jobs")"
  start=$(date +%s.%N)
  "$sweep" summarize big.out --quiet
  printf 'summarize of the 1000 runs: %.1f s\n' "$(calc "$(date +%s.%N) - $start")"
fi
