#!/usr/bin/env bash
# quorl-headless from outside: option errors, exit statuses, the end summary,
# the progress line, the score log of a stopped run, and plot-scores.
# Usage: runner.sh PATH-TO-quorl-headless SOURCE-DIR
set -uo pipefail
bin=$1
src=$2
. "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
cd "$tmp" || exit 1

# Errors in the options, the script or the outputs: a message, status 2,
# nothing run and no file left behind.
touch afile
mkdir adir oldframes
touch oldframes/frame00001.png oldframes/frame00002.png oldframes/frame00003.png
truncate -s 2G sparse.txt
while IFS='|' read -r args message; do
  [ -z "$args" ] && continue
  eval "set -- $args"
  rm -f out.csv t.txt
  start=$SECONDS
  "$bin" "$@" >stdout 2>stderr
  rc=$?
  [ $rc -eq 2 ] || fail "$args: status $rc, wanted 2"
  [ $((SECONDS - start)) -le 2 ] || fail "$args: took $((SECONDS - start)) s to be refused"
  [ -s stdout ] && fail "$args: something ran: $(head -c 200 stdout)"
  grep -qF -- "$message" stderr || fail "$args: no '$message' in: $(cat stderr)"
  [ -e out.csv ] && fail "$args: left a score file behind"
  [ -e t.txt ] && fail "$args: left a text file behind"
done <<'CASES'
--keys @adir --text t.txt|cannot read the script file adir (it is a directory)
--keys @/dev/zero|cannot read the script file /dev/zero (it is larger than 4 MiB)
--keys @sparse.txt|cannot read the script file sparse.txt (it is larger than 4 MiB)
--screen adir --text t.txt --scores out.csv|cannot write adir (Is a directory)
--screen /nonexistent-dir/x.png --text t.txt --scores out.csv|cannot write /nonexistent-dir/x.png (No such file or directory)
--screen afile/x.png --text t.txt|cannot write afile/x.png (Not a directory)
--scores adir --text t.txt|cannot write adir (Is a directory)
--frames oldframes --every 5 --text t.txt --scores out.csv|the frame directory oldframes holds 3 frames of an earlier run
--frames afile/sub --every 5 --text t.txt|cannot create the frame directory afile/sub (Not a directory)
--replace-frames|--replace-frames goes with --frames DIR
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

[ "$(cd oldframes && echo *)" = "frame00001.png frame00002.png frame00003.png" ] || fail "refused run changed oldframes"

# A folder that cannot take a new file, for a user bound by modes (root is
# bound by the immutable flag where the file system has one).
mkdir rodir
chmod 555 rodir
if ! touch rodir/probe 2>/dev/null || { rm -f rodir/probe; chattr +i rodir 2>/dev/null; }; then
  "$bin" --keys ENTER --screen rodir/x.png --text t.txt >stdout 2>stderr
  rc=$?
  [ $rc -eq 2 ] || fail "--screen into a read-only folder: status $rc"
  grep -qF 'cannot write rodir/x.png' stderr || fail "--screen into a read-only folder: $(cat stderr)"
  [ -e t.txt ] && fail "--screen into a read-only folder left t.txt behind"
  chattr -i rodir 2>/dev/null
else
  echo "note: no folder that refuses new files here, read-only --screen not tried"
fi
chmod 755 rodir

# Outputs that fail during the run: the old picture stays, a device stays a
# device, the failure is named on standard error and the status is 3.
printf 'old picture' >old.png
(trap '' XFSZ; ulimit -f 0; exec "$bin" --clock 7 --keys 'ENTER wait:10' --screen old.png) 2>&1 >/dev/null | cat >stderr
rc=${PIPESTATUS[0]}
[ $rc -eq 3 ] || fail "picture on a full disk: status $rc"
[ "$(cat old.png)" = "old picture" ] || fail "picture on a full disk: old.png changed"
grep -qF 'quorl-headless: cannot write old.png (File too large)' stderr || fail "picture on a full disk: $(cat stderr)"
ls -A | grep -q '^\.quorl' && fail "picture on a full disk left a temporary: $(ls -A)"
"$bin" --clock 7 --keys 'ENTER wait:10' --screen /dev/full >/dev/null 2>stderr
rc=$?
[ $rc -eq 3 ] || fail "--screen /dev/full: status $rc"
[ -c /dev/full ] || fail "--screen /dev/full: /dev/full is no longer a device"
grep -qF 'cannot write /dev/full (No space left on device)' stderr || fail "--screen /dev/full: $(cat stderr)"
"$bin" --clock 7 --keys 'ENTER wait:10' --screen /dev/null >/dev/null 2>stderr
rc=$?
[ $rc -eq 0 ] && [ -c /dev/null ] || fail "--screen /dev/null: status $rc: $(cat stderr)"
# A text file under 4 KB on a full disk fails at its last flush.
(trap '' XFSZ; ulimit -f 0; exec "$bin" --clock 7 --keys ENTER --text t.txt) 2>&1 >/dev/null | cat >stderr
rc=${PIPESTATUS[0]}
[ $rc -eq 3 ] || fail "--text on a full disk: status $rc"
grep -qF 'cannot write t.txt (File too large)' stderr || fail "--text on a full disk: $(cat stderr)"
"$bin" --clock 7 --keys ENTER --text /dev/full >/dev/null 2>stderr
[ $? -eq 3 ] || fail "--text /dev/full: not status 3"
"$bin" --clock 7 --keys ENTER >/dev/full 2>stderr
rc=$?
[ $rc -eq 3 ] || fail "standard output on a full device: status $rc"
grep -qF 'cannot write the standard output (No space left on device)' stderr || fail "full standard output: $(cat stderr)"

# A FIFO at a file prompt is refused at once; a picture into a FIFO that no
# one reads fails at once.
mkfifo pipe.prm
timeout 10 "$bin" --clock 7 --keys 'r type:pipe.prm' --text t.txt >/dev/null 2>stderr
rc=$?
[ $rc -eq 0 ] || fail "r at a FIFO: status $rc"
grep -qF "Can't read pipe.prm: it is not a plain file.  Press ENTER to continue." t.txt || fail "r at a FIFO: $(cat t.txt)"
timeout 10 "$bin" --clock 7 --keys 'ENTER' --screen pipe.prm >/dev/null 2>stderr
rc=$?
[ $rc -eq 3 ] || fail "--screen into a FIFO without a reader: status $rc"
[ -p pipe.prm ] || fail "--screen into a FIFO: the FIFO is gone"

# A reader that has gone, as with `| true`: standard output or the score log
# fails with a broken pipe (status 3), and the other outputs are still
# written whole. The shell holds the FIFO's read end until the program has
# its write end, then lets it go; the score log's reader reads the header.
"$bin" --clock 7 --keys 'ENTER wait:3000000' --world ref.wld >/dev/null 2>&1
mkfifo gone.fifo
exec 7<>gone.fifo 8>gone.fifo
exec 7<&-
timeout -s KILL 60 "$bin" --clock 7 --keys 'ENTER wait:3000000' --world gone.wld >&8 2>stderr 8>&-
rc=$?
exec 8>&-
[ $rc -eq 3 ] || fail "standard output without a reader: status $rc"
grep -qF 'cannot write the standard output (Broken pipe)' stderr || fail "standard output without a reader: $(cat stderr)"
cmp -s gone.wld ref.wld || fail "standard output without a reader: the world file was not written whole"
rm -f gone.wld
exec 7<>gone.fifo
(exec 7<&-
  timeout -s KILL 60 "$bin" --clock 7 --keys 'ENTER wait:3000000' --scores gone.fifo --world gone.wld >/dev/null 2>stderr
  echo $? >rc) &
head -n 1 <&7 >header.csv
exec 7<&-
wait $!
rc=$(cat rc)
[ $rc -eq 3 ] || fail "score log whose reader left: status $rc"
[ "$(cat header.csv)" = breeding,cycle,colony,score,zaprate,breedmethods,rank ] || fail "score log's reader read: $(cat header.csv)"
grep -qF 'cannot write gone.fifo (Broken pipe); logging stopped' stderr || fail "score log whose reader left: $(cat stderr)"
cmp -s gone.wld ref.wld || fail "score log whose reader left: the world file was not written whole"

# A FIFO whose reader never reads (the shell holds it open) fills: a signal
# still stops the run at once, which ends by that signal with that output
# named and the world written whole.
mkfifo stall.fifo
screens=ENTER
for _ in $(seq 200); do screens+=' h ESC'; done
for sig in INT TERM; do
  rm -f stall.wld
  exec 7<>stall.fifo
  "$bin" --clock 7 --keys "$screens wait:1000000000" --text stall.fifo --world stall.wld >/dev/null 2>stderr 7<&- &
  pid=$!
  # Stalled once it sleeps, for a run at full speed never does.
  asleep=0
  for _ in $(seq 200); do
    [ "$(cut -d' ' -f3 /proc/$pid/stat 2>/dev/null)" = S ] && asleep=$((asleep + 1)) || asleep=0
    [ $asleep -ge 3 ] && break
    sleep 0.05
  done
  [ $asleep -ge 3 ] || fail "--text into a FIFO that no one reads did not stall"
  kill -"$sig" $pid
  for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
  if kill -0 $pid 2>/dev/null; then
    fail "a stalled FIFO: $sig did not end the run within 5 s"
    kill -KILL $pid
  fi
  { wait $pid; } 2>/dev/null
  rc=$?
  exec 7<&-
  [ $rc -eq $((128 + $(kill -l $sig))) ] || fail "a stalled FIFO, then $sig: status $rc"
  grep -qF 'cannot write stall.fifo (no one read it when the run was stopped)' stderr || fail "a stalled FIFO, then $sig: $(cat stderr)"
  grep -q 'stopped by a signal$' stderr || fail "a stalled FIFO, then $sig: summary: $(cat stderr)"
  "$bin" --keys ENTER stall.wld >/dev/null 2>&1 || fail "a stalled FIFO, then $sig: the world file is not whole"
done

# A signal at any moment of the start: the process either ended before it
# made any file, or its files are whole.
for delay in 0 0 0.001 0.002 0.003 0.005 0.008 0.01 0.02 0.05; do
  rm -f early.csv early.txt
  (trap - EXIT; exec "$bin" --clock 7 --keys 'ENTER wait:1000000000' --scores early.csv --text early.txt) >/dev/null 2>&1 &
  sleep $delay
  kill -TERM $!
  wait $! 2>/dev/null
  for f in early.csv early.txt; do
    [ -e $f ] && [ ! -s $f ] && fail "a signal at the start left $f empty"
  done
done

# Waiting for a script from a pipe, before anything is made: a signal ends
# the process at once.
mkfifo keys.fifo
rm -f t.txt
(trap - EXIT; exec sleep 30 >keys.fifo) &
writer=$!
(trap - EXIT; exec "$bin" --keys @keys.fifo --text t.txt) >/dev/null 2>&1 &
pid=$!
sleep 0.3
kill -INT $pid
for _ in $(seq 30); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then
  fail "a signal while the script is read from a pipe did not end the process"
  kill -KILL $pid
fi
wait $pid 2>/dev/null
rc=$?
[ $rc -eq 130 ] || fail "a signal while the script is read: status $rc"
[ -e t.txt ] && fail "a signal while the script is read: t.txt made"
kill $writer 2>/dev/null
wait $writer 2>/dev/null

# A script from a pipe whose writer comes only later is waited for, not
# read as empty.
mkfifo late.fifo
(trap - EXIT; sleep 0.5; exec timeout 20 sh -c 'echo "ENTER wait:10" >late.fifo') &
writer=$!
timeout 20 "$bin" --keys @late.fifo --quiet >/dev/null 2>late.err
rc=$?
[ $rc -eq 0 ] || fail "a script from a pipe whose writer came later: status $rc: $(cat late.err)"
grep -q '^quorl-headless: 10 cycles ' late.err || fail "a script from a pipe whose writer came later: $(cat late.err)"
wait $writer 2>/dev/null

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
# A shorter run into the same folder must not end in the longer run's
# frames: refused, or with --replace-frames only the frames go.
touch frames/notes.txt
"$bin" --clock 7 --keys @keys.txt --frames frames --every 25 --cycles 60 >/dev/null 2>stderr
[ $? -eq 2 ] || fail "frames over an earlier run were not refused"
grep -qF 'holds 4 frames of an earlier run; give --replace-frames' stderr || fail "frames over frames: $(cat stderr)"
"$bin" --clock 7 --keys @keys.txt --frames frames --every 25 --cycles 60 --replace-frames >/dev/null 2>stderr
rc=$?
[ $rc -eq 0 ] || fail "--replace-frames: status $rc: $(cat stderr)"
[ "$(cd frames && echo *)" = "frame00001.png frame00002.png notes.txt" ] ||
  fail "--replace-frames left: $(cd frames && echo *)"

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
