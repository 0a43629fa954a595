#!/usr/bin/env bash
# quorl-headless from outside: option errors, exit statuses, the end summary,
# the progress line, the score log of a stopped run, and plot-scores.
# Usage: runner.sh PATH-TO-quorl-headless SOURCE-DIR
set -uo pipefail
bin=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Errors in the options or the script: a message, status 2, nothing run.
touch afile
while IFS='|' read -r args message; do
  [ -z "$args" ] && continue
  eval "set -- $args"
  rm -f out.csv
  "$bin" "$@" >stdout 2>stderr
  rc=$?
  [ $rc -eq 2 ] || fail "$args: status $rc, wanted 2"
  [ -s stdout ] && fail "$args: something ran: $(head -c 200 stdout)"
  grep -qF -- "$message" stderr || fail "$args: no '$message' in: $(cat stderr)"
  [ -e out.csv ] && fail "$args: left a score file behind"
done <<'CASES'
--bogus|unknown option --bogus
--adapter|--adapter needs a value
--adapter hercules|--adapter takes vga, ega, cga or none
--clock soon|--clock needs whole seconds
--cycles 0|--cycles needs a whole number of at least 1
--cycles -5|--cycles needs a whole number of at least 1
--cycles 10x|--cycles needs a whole number of at least 1
--keys|--keys needs a script
--keys @no-such-file|cannot read the script file no-such-file
--keys 'ENTER wait:0'|script item 2 "wait:0"
--keys 'ENTER nonsense' --scores out.csv|script item 2 "nonsense"
--text|--text needs a file name
--screen|--screen needs a file name
--scores|--scores needs a file name
--world|--world needs a file name
--scores /nonexistent-dir/s.csv|cannot write /nonexistent-dir/s.csv
--frames frames|--frames needs --every N
--every 10|--every goes with --frames DIR
--frames frames --every 0|--every needs a whole number of cycles, at least 1
--frames afile --every 10|cannot create the frame directory afile
--text /nonexistent-dir/t.txt --scores out.csv|cannot write /nonexistent-dir/t.txt
CASES

# No graphics hardware: the program's own message and status 1.
"$bin" --adapter none --keys ENTER >stdout 2>stderr
rc=$?
[ $rc -eq 1 ] || fail "--adapter none: status $rc"
[ "$(cat stdout)" = "No graphics hardware detected." ] || fail "--adapter none printed: $(cat stdout)"

# A cycle limit, and the summary at the end of the run; stderr is not a
# terminal here, so it holds the summary line and nothing else.
"$bin" --clock 7 --keys 'ENTER wait:100000' --cycles 30000 >stdout 2>stderr
rc=$?
[ $rc -eq 0 ] || fail "--cycles: status $rc"
grep -q 'Thank you' stdout || fail "--cycles: no exit screen"
[ "$(wc -l <stderr)" -eq 1 ] || fail "stderr not a terminal: more than the summary: $(cat -A stderr)"
grep -Eq '^quorl-headless: 30000 cycles in [0-9]+\.[0-9]{3} s, [0-9]+ cycles/s$' stderr ||
  fail "summary: $(cat stderr)"
grep -q $'\r' stderr && fail "a progress line went to a file"

# A script from a file, over several lines; frames every 25 cycles, and a
# cycle limit that cuts the script short.
printf 'ENTER\nwait:100\n\twait:100\n' >keys.txt
"$bin" --clock 7 --keys @keys.txt --frames frames --every 25 --cycles 110 >/dev/null 2>stderr
rc=$?
[ $rc -eq 0 ] || fail "--keys @file: status $rc: $(cat stderr)"
grep -q '^quorl-headless: 110 cycles in' stderr || fail "--keys @file with --cycles 110: $(cat stderr)"
[ "$(cd frames && echo *)" = "frame00001.png frame00002.png frame00003.png frame00004.png" ] ||
  fail "frames of 110 cycles every 25: $(cd frames && echo *)"

# With stderr on a terminal the progress line shows, unless --quiet. The
# runs are long; a signal ends them after a while, as a user would.
if script -qec true /dev/null >/dev/null 2>&1; then
  for quiet in "" --quiet; do
    script -qec "timeout -s INT 0.8 '$bin' $quiet --clock 7 --keys 'ENTER wait:1000000000' --cycles 2000000000 >/dev/null" tty.txt >/dev/null
    if [ -z "$quiet" ]; then
      grep -Eq $'\rcycle [0-9]+ of 2000000000, [0-9]+ cycles/s, .* left' tty.txt || fail "no progress line on a terminal: $(cat -A tty.txt | head -c 400)"
    else
      grep -q $'\rcycle' tty.txt && fail "--quiet still shows the progress line"
    fi
    grep -Eq 'quorl-headless: [0-9]+ cycles in .*stopped by a signal' tty.txt || fail "terminal run $quiet: no summary: $(cat -A tty.txt | tail -c 400)"
  done
else
  echo "note: script(1) missing, progress line on a terminal not tried"
fi

# A run stopped by a signal keeps every row it logged, each one whole, and
# still ends with its summary, then dies of that signal.
check_rows() {
  awk -F, -v file="$1" '
    NR == 1 { if ($0 != "breeding,cycle,colony,score,zaprate,breedmethods,rank") { print file ": header " $0; bad = 1 }; next }
    NF != 7 || $0 !~ /^[0-9]+,[0-9]+,[0-9]+,-?[0-9]+,[0-9]+,[0-9]+,[0-9]+$/ { print file ": bad row " NR ": " $0; bad = 1 }
    { if ($2 != $1 * 2048) { print file ": row " NR " cycle " $2 " at breeding " $1; bad = 1 } }
    END { if (NR < 3) { print file ": only " NR " lines"; bad = 1 }; exit bad }' "$1"
}
for sig in INT TERM KILL; do
  rm -f stopped.csv
  "$bin" --clock 7 --keys 'ENTER wait:1000000000' --scores stopped.csv >/dev/null 2>stderr &
  pid=$!
  for _ in $(seq 100); do
    [ -f stopped.csv ] && [ "$(wc -l <stopped.csv)" -gt 20 ] && break
    sleep 0.05
  done
  kill -"$sig" $pid
  { wait $pid; } 2>/dev/null
  rc=$?
  check_rows stopped.csv || fail "rows of a run stopped by $sig"
  if [ "$sig" != KILL ]; then
    [ $rc -gt 128 ] || fail "stopped by $sig: status $rc"
    grep -q 'stopped by a signal$' stderr || fail "stopped by $sig: summary: $(cat stderr)"
    last=$(tail -n 1 stopped.csv | cut -d, -f1)
    rows=$(($(wc -l <stopped.csv) - 1))
    [ $((rows % 4)) -eq 0 ] && [ $((rows / 4)) -eq "$last" ] || fail "stopped by $sig: $rows rows for $last breedings"
  fi
done

# The score log of a run that saves its world at the end.
"$bin" --clock 7 --keys 'ENTER wait:7000 W type:end.wld' --scores run.csv >stdout 2>stderr
rc=$?
[ $rc -eq 0 ] || fail "logged run: status $rc: $(cat stderr)"
check_rows run.csv || fail "rows of the logged run"
[ "$(wc -l <run.csv)" -eq 13 ] || fail "logged run: $(wc -l <run.csv) lines, wanted header and 3 x 4 rows"
if [ -f end.wld ]; then
  # The world file's first number is the cycle count since the last breeding.
  read -r count _ <end.wld
  lastcycle=$(tail -n 1 run.csv | cut -d, -f2)
  [ $((lastcycle + count)) -eq 7000 ] || fail "world file cycle count $count after the last breeding at $lastcycle"
  colonies=$(grep -c '^ Colony [0-9]* $' end.wld)
  [ "$(cut -d, -f1 run.csv | grep -c '^3$')" -eq "$colonies" ] || fail "rows per breeding against $colonies colonies"
else
  fail "W type:end.wld wrote no world file"
fi

# plot-scores draws the log as a PNG picture.
if command -v gnuplot >/dev/null; then
  "$src/scripts/plot-scores" run.csv plot.png >plot.out 2>&1 || fail "plot-scores: $(cat plot.out)"
  [ "$(head -c 8 plot.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "plot-scores wrote no PNG"
  "$src/scripts/plot-scores" no-such.csv x.png >/dev/null 2>plot.err && fail "plot-scores of a missing file succeeded"
  grep -q 'no-such.csv' plot.err || fail "plot-scores: unclear message: $(cat plot.err)"
else
  fail "gnuplot missing (scripts/deps test installs gnuplot-nox)"
fi

[ $failures -eq 0 ] && echo "all passed"
exit $((failures > 0))
