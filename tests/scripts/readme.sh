#!/usr/bin/env bash
# The README's examples of quorl-headless, run as they stand (with this
# build's program), produce what the README says they do.
# Usage: readme.sh PATH-TO-quorl-headless SOURCE-DIR
set -uo pipefail
bin=$(realpath "$1")
src=$(realpath "$2")
. "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
cd "$tmp" || exit 1

# The sh blocks from the quorl-headless section up to the experiments, a
# command a line (continuations joined); the film needs ffmpeg.
awk '/^## quorl-headless/ { on = 1 } /^## (Run an experiment|Measuring)/ { on = 0 }
     on && /^```sh/ { block = 1; next } /^```/ { block = 0 }
     on && block { if (sub(/\\$/, "")) { line = line $0; next } print line $0; line = "" }' \
  "$src/README.md" >commands
[ "$(grep -c 'build/ci/quorl-headless' commands)" -ge 3 ] || fail "the README's examples were not found: $(cat commands)"
while IFS= read -r command; do
  case $command in
  ffmpeg*) command -v ffmpeg >/dev/null || continue ;;
  esac
  command=${command//build\/ci\/quorl-headless/\"$bin\"}
  command=${command//scripts\/plot-scores/\"$src\/scripts\/plot-scores\"}
  bash -c "$command" >out 2>err || fail "status $? of: $command: $(tail -n 3 err)"
done <commands

# A picture of a screen full of colonies, not a nearly empty one (that
# compresses to under 2 KB).
busy() {
  [ "$(head -c 8 "$1" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || { fail "$1 is no PNG"; return; }
  [ "$(stat -c %s "$1")" -gt 4000 ] || fail "$1 shows a nearly empty screen ($(stat -c %s "$1") bytes)"
}
[ "$(wc -w <experiment.prm)" -eq 38 ] || fail "experiment.prm holds $(wc -w <experiment.prm) numbers"
[ "$(ls frames | wc -l)" -eq 200 ] || fail "$(ls frames | wc -l) frames, wanted one every 5000 of a million cycles"
busy frames/frame00200.png
[ "$(grep -c '^ Colony [0-9] $' evolved.wld)" -eq 6 ] || fail "evolved.wld does not hold six colonies"
[ "$(tail -n 1 evolved.csv | cut -d, -f1)" -eq 976 ] || fail "evolved.csv: the last breeding is $(tail -n 1 evolved.csv)"
[ -f run.png ] || fail "no run.png"
command -v gnuplot >/dev/null && { [ -f evolved-scores.png ] || fail "no evolved-scores.png"; }
# Every picture the examples leave is worth looking at.
for png in *.png; do busy "$png"; done

[ $failures -eq 0 ] && echo "all passed"
exit $((failures > 0))
