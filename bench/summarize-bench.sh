#!/usr/bin/env bash
# The time of quorl-sweep summarize against the number of conditions,
# measured from outside: for each count, a sweep of that many conditions of
# one short run each (20 breedings of 3 colonies), then its summary timed.
# The runs are made once per count and kept in the folder, so a second call
# with the same folder times only the summaries.
# Usage: bench/summarize-bench.sh BUILD-DIR [FOLDER] [CONDITIONS]...
#   CONDITIONS are multiples of 100 (default 1000 4000 16000).
set -euo pipefail
build=${1:?usage: summarize-bench.sh BUILD-DIR [FOLDER] [CONDITIONS]...}
sweep=$(cd "$build" && pwd)/quorl-sweep
folder=${2:-}
shift $(($# < 2 ? $# : 2))
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(1000 4000 16000)
if [ -z "$folder" ]; then
  folder=$(mktemp -d)
  trap 'rm -rf "$folder"' EXIT
fi
mkdir -p "$folder"
cd "$folder"

printf '%12s %10s\n' conditions seconds
for n in "${counts[@]}"; do
  [ $((n % 100)) -eq 0 ] && [ "$n" -gt 0 ] || { echo "conditions must be a multiple of 100: $n" >&2; exit 2; }
  # Two axes that change nothing but the condition: 100 x (n / 100) values.
  {
    printf 'name = "many"\ncycles = 10240\nreplicates = 1\n'
    printf '[settings]\nbreedcycles = 511\ncolonycount = 3\n[grid]\n'
    printf 'foodx0 = [%s]\n' "$(seq -s ', ' 0 99)"
    printf 'foody0 = [%s]\n' "$(seq -s ', ' 0 $((n / 100 - 1)))"
    printf '[outputs]\nworld = false\nscreen = false\n'
  } >"many$n.toml"
  "$sweep" run "many$n.toml" "out$n" --no-summary --quiet
  start=$(date +%s.%N)
  "$sweep" summarize "out$n" --quiet
  end=$(date +%s.%N)
  printf '%12d %10.2f\n' "$n" "$(awk "BEGIN { print $end - $start }")"
done
