#!/usr/bin/env bash
# Checkpoints of quorl-headless: a run checkpointed and continued writes
# every output byte for byte as a run that never stopped (across breedings,
# a wrap of the trail ring, text screens, the mouse and frames, also after a
# kill or a stop), and a damaged or foreign checkpoint, or an option that
# would change the run, is refused with nothing changed on disk.
# Usage: checkpoint.sh PATH-TO-quorl-headless SOURCE-DIR
set -uo pipefail
bin=$1
. "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
cd "$tmp" || exit 1

outputs=(--scores s.csv --world w.wld --screen s.png --text t.txt --frames f --every 700 --quiet)

# Runs in folder $1 the rest of the arguments; status 0 wanted.
runin() {
  local dir=$1
  shift
  mkdir -p "$dir"
  (cd "$dir" && "$bin" "$@" >stdout 2>stderr) || fail "in $dir: $* : status $?: $(cat "$dir/stderr")"
}

# Every file of two folders alike, but the checkpoint and the summary lines.
same() {
  diff -r -q -x ck -x stderr -x stdout "$1" "$2" >/dev/null || fail "$3: $(diff -r -q -x ck -x stderr -x stdout "$1" "$2")"
}

# name | settings and records | script | checkpoint cycle | total cycles
# The scripts have keys on both sides of the checkpoint: text screens (the
# panel, a world save prompt), palette scrambles, pause mode with the mouse,
# ants made outside a breeding. With records on, the ids go on from the
# checkpoint; one checkpoint falls on a breeding that is recorded, one
# between two recorded breedings. Events (--at) come before the checkpoint,
# one with keys still to come after it.
while IFS='|' read -r name sets keys at total; do
  [ -z "$name" ] && continue
  eval "set -- $sets"
  runin "$name.straight" --clock 11 "$@" --keys "$keys" --cycles "$total" "${outputs[@]}"
  runin "$name.split" --clock 11 "$@" --keys "$keys" --cycles "$at" "${outputs[@]}" --checkpoint ck
  [ -s "$name.split/ck" ] || fail "$name: no checkpoint at the end of the first part"
  cp -r "$name.split" "$name.again"
  runin "$name.split" --resume ck --cycles "$total"
  same "$name.straight" "$name.split" "$name: checkpointed at $at and continued to $total"
  grep -q "^quorl-headless: $((total - at)) cycles in" "$name.split/stderr" ||
    fail "$name: the summary of the continued part: $(cat "$name.split/stderr")"
  # Continued to its own limit, a run ends as it ended.
  cp -r "$name.again" "$name.first"
  runin "$name.again" --resume ck --text t.txt --scores s.csv
  same "$name.first" "$name.again" "$name: continued to the limit it had"
done <<'CASES'
defaults||ENTER wait:1500 p wait:600 y L l ENTER wait:900 W type:mid.wld wait:1000 SPACE sleep:300 click:left move:9,0 ENTER wait:20000|2048|9000
ants6x7|--set colonycount=6 --set antspercolony=7|ENTER wait:2000 y ENTER wait:100 p wait:4000 W type:mid.wld wait:20000|2047|8000
states128|--set statesperant=128|ENTER wait:2500 V wait:10 v wait:600 y ENTER wait:20000|2049|7000
freeforall|--set gametype=0|ENTER wait:2049 g wait:2 W type:mid.wld wait:20000|2049|6500
mazefood|--set mazeon=1|ENTER j wait:2000 J wait:700 k wait:10 y ENTER wait:20000|2500|7000
linetrails|--set linetrails=1 --set traillength=800|ENTER wait:600 t wait:300 , wait:400 . wait:20000|799|4500
ringwrap|--set traillength=800|ENTER wait:801 W type:mid.wld wait:1000 y ENTER wait:20000|800|5000
records|--set breedcycles=255 --colony-stats c.csv --ant-stats a.csv --lineage l.csv --genomes g.csv --snapshot-every 8 snaps|ENTER wait:1500 V wait:10 M wait:1200 x wait:20000|2048|9000
recordsevery|--set colonycount=6 --set antspercolony=7 --set breedcycles=255 --colony-stats c.csv --colony-stats-every 5 --ant-stats a.csv --ant-stats-every 3 --lineage l.csv --snapshot-every 7 snaps|ENTER wait:2100 N wait:30 X wait:20000|2000|7000
events|--at 1000:set:breedcycles=511 --at 1500:set:traillength=300 --at '2000:V wait:100 v wait:500 g'|ENTER wait:1500 W type:mid.wld wait:20000|2048|7000
CASES

# Checkpoints every so often: a run killed or stopped goes on from its last
# one. Whatever it wrote after that checkpoint (log rows, text, frames) is
# cut away and written again; events after it come as they would have.
keys='ENTER wait:30000 y ENTER wait:300000 W type:mid.wld wait:90000000'
sets=(--clock 5 --set colonycount=6 --set antspercolony=7 --set statesperant=128 --at 20000:set:traillength=300
  --at '99990:V wait:100 v' --at 250000:g --at 450000:set:breedcycles=511)
longouts=(--scores s.csv --world w.wld --screen s.png --text t.txt --frames f --every 25000 --quiet
  --colony-stats c.csv --ant-stats a.csv --lineage l.csv --genomes g.csv --snapshot-every 40 snaps)
runin long.straight "${sets[@]}" --keys "$keys" --cycles 600000 "${longouts[@]}"
for sig in KILL TERM; do
  dir=long.$sig
  mkdir $dir
  (cd $dir && trap - EXIT && exec "$bin" "${sets[@]}" --keys "$keys" --cycles 600000 "${longouts[@]}" \
    --checkpoint ck --checkpoint-every 50000 >stdout 2>stderr) &
  pid=$!
  for _ in $(seq 200); do [ -s $dir/ck ] && break; sleep 0.01; done
  sleep 0.05
  kill -$sig $pid
  wait $pid 2>/dev/null
  [ -s $dir/ck ] || fail "$sig: no checkpoint before the signal"
  # Killed at its end, the run would show nothing; say so instead.
  [ "$(sed -n 4p $dir/ck)" = "cycle 600000" ] && echo "note: SIG$sig came only after the run's end"
  # Ended at the checkpoint's own cycle, the run keeps no snapshot taken
  # after it. The events move the breedings, so their cycles are read from
  # the straight run's colony statistics.
  at=$(sed -n 's/^cycle //p' $dir/ck)
  cp -r $dir $dir.short
  runin $dir.short --resume ck --cycles "$at"
  want=$(cd long.straight/snaps && for f in breeding-*.wld; do n=${f#breeding-}; n=$((10#${n%.wld}))
    c=$(awk -F, -v b="$n" '$1 == b { print $2; exit }' ../c.csv)
    [ -n "$c" ] && [ "$c" -le "$at" ] && echo "$f"; done)
  [ "$(ls $dir.short/snaps)" = "$want" ] || fail "$sig: the snapshots after going on to cycle $at: $(ls $dir.short/snaps)"
  runin $dir --resume ck
  same long.straight $dir "stopped by SIG$sig and continued"
done

# A good checkpoint, and damaged or foreign ones: each refused with status 2
# and a message, the checkpoint and every output as they were.
mkdir bad
cp -r defaults.first/. bad/
cd bad || exit 1
mv ck good.ck
size=$(stat -c %s good.ck)
printf 'format 1\n' >format.txt
damage() { # name, then a command that makes the file from good.ck
  cp good.ck "$1"
  eval "$2"
}
damage trunc10 'truncate -s 10 trunc10'
damage trunc60 'truncate -s 60 trunc60'
damage trunchalf "truncate -s $((size / 2)) trunchalf"
damage trunc1 "truncate -s $((size - 1)) trunc1"
damage longer 'printf x >>longer'
damage flipbody "printf '\\x5a' | dd of=flipbody bs=1 seek=$((size - 100)) conv=notrunc status=none"
damage flipcycle "sed -i '4s/cycle 2048/cycle 2049/' flipcycle"
damage otherversion "sed -i '3s/.*/program quorl-headless 0.0/' otherversion"
damage otherformat "sed -i '2s/.*/format 2/' otherformat"
: >empty
mkdir adir
outs() { md5sum ./* 2>/dev/null | grep -v -e ' ./stdout$' -e ' ./stderr$' | sort; }
sums=$(outs)
while IFS='|' read -r file message; do
  [ -z "$file" ] && continue
  "$bin" --resume "$file" --cycles 9000 >stdout 2>stderr
  rc=$?
  [ $rc -eq 2 ] || fail "--resume $file: status $rc, wanted 2"
  grep -qF -- "$message" stderr || fail "--resume $file: no '$message' in: $(cat stderr)"
done <<'CASES'
trunc10|trunc10 is a damaged checkpoint (its head is cut short)
trunc60|trunc60 is a damaged checkpoint (its head is cut short)
trunchalf|trunchalf is a damaged checkpoint (
trunc1|bytes of body, not
longer|cut short or added to
flipbody|is a damaged checkpoint (its checksum does not match)
flipcycle|is a damaged checkpoint (its checksum does not match)
otherversion|is a checkpoint of another version (program quorl-headless 0.0)
otherformat|is a checkpoint of another format (format 2
w.wld|w.wld is not a quorl-headless checkpoint
format.txt|format.txt is not a quorl-headless checkpoint
empty|empty is not a quorl-headless checkpoint
adir|adir is a directory, not a checkpoint
missing.ck|missing.ck cannot be read
CASES

# Options that would change the run, or outputs it did not name.
while IFS='|' read -r args message; do
  [ -z "$args" ] && continue
  eval "set -- $args"
  "$bin" "$@" >stdout 2>stderr
  rc=$?
  [ $rc -eq 2 ] || fail "$args: status $rc, wanted 2"
  grep -qF -- "$message" stderr || fail "$args: no '$message' in: $(cat stderr)"
done <<'CASES'
--resume good.ck --keys ENTER|--keys cannot be given with --resume
--resume good.ck --set traillength=10|--set cannot be given with --resume
--resume good.ck --clock 3|--clock cannot be given with --resume
--resume good.ck --start|--start cannot be given with --resume
--resume good.ck --at 3000:g|--at cannot be given with --resume
--resume good.ck w.wld|a file to load cannot be given with --resume
--resume good.ck --text other.txt|--text other.txt is not the checkpoint's (t.txt)
--resume good.ck --frames g --every 700|--frames g is not the checkpoint's (f)
--resume good.ck --lineage l.csv|--lineage l.csv is not the checkpoint's (none)
--resume good.ck --snapshot-every 4 snaps|--snapshot-every 4 snaps is not the checkpoint's (none)
--resume good.ck --cycles 2000|--cycles 2000 is below the checkpoint's cycle 2048
--resume good.ck --checkpoint s.csv|the checkpoint s.csv cannot also be an output of the run
--resume|--resume needs a file name
--checkpoint-every 10|--checkpoint-every goes with --checkpoint FILE
--checkpoint x.ck --checkpoint-every 0|--checkpoint-every needs a whole number of cycles, at least 1
--checkpoint /nonexistent-dir/x.ck|cannot write /nonexistent-dir/x.ck (No such file or directory)
CASES
[ "$(outs)" = "$sums" ] || fail "a refused resume changed a file"

# A checkpoint that cannot be written is told at the end; the run goes on.
"$bin" --clock 1 --keys 'ENTER wait:5000' --cycles 3000 --checkpoint /dev/full --checkpoint-every 1000 >stdout 2>stderr
[ $? -eq 3 ] || fail "--checkpoint /dev/full: not status 3"
grep -qF 'cannot write the checkpoint /dev/full (No space left on device)' stderr || fail "/dev/full: $(cat stderr)"
grep -q '^quorl-headless: 3000 cycles' stderr || fail "--checkpoint /dev/full stopped the run: $(cat stderr)"

# An output that lost what the run wrote cannot be taken up again.
head -c 10 t.txt >t.short && mv t.short t.txt
"$bin" --resume good.ck --cycles 9000 >stdout 2>stderr
[ $? -eq 2 ] || fail "a shortened text file was taken up"
grep -qF 'cannot go on writing t.txt (shorter than at the checkpoint' stderr || fail "shortened text: $(cat stderr)"
[ "$(cat s.csv)" = "$(cat ../defaults.first/s.csv)" ] || fail "a refused resume changed s.csv"

exit $((failures > 0))
