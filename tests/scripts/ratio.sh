#!/usr/bin/env bash
# bench/ratio.sh in short: in every configuration it measures, quorl-headless
# and quorl-reference, started the same way, leave the same world file and
# the same screen (the script fails otherwise).
# Usage: ratio.sh PATH-TO-quorl-headless SOURCE-DIR
set -euo pipefail
# No instruction counts: cachegrind cannot run a sanitizer build.
CYCLES=2500 REPS=1 CORE=0 INSTR=0 "$2/bench/ratio.sh" "$(dirname "$1")"
