#!/usr/bin/env bash
# The named settings of quorl-headless and quorl-sweep from outside: a run
# started from --params or --set is the run a parameter file read at the
# title page gives; a sweep's runs are byte for byte the runs of their
# quorl-headless command lines; resuming, refusing a changed experiment,
# task slices, Ctrl+C, failures, the summary, and GNU parallel over list.
# Usage: sweep.sh PATH-TO-quorl-headless SOURCE-DIR (quorl-sweep beside it)
set -uo pipefail
headless=$1
sweep=$(dirname "$1")/quorl-sweep
. "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
cd "$tmp" || exit 1
same() {  # FILE FILE what
  cmp -s "$1" "$2" || fail "$3: $1 and $2 differ"
}

# --params F is the same run as reading F with r on the title page: the
# world, the score log and its sidecar, and the screen.
echo '3 -1 4 -5 -1 1 200 7 6 16 511 1 4 7 5 3 7 7 7 4321 0 0 0 1 2 200 250 60 40 450 350 50 50 0 0 0 0 0 ' >e.prm
"$headless" --quiet --clock 5 --params e.prm --keys 'ENTER wait:3000' --world a.wld --scores a.csv --screen a.png >/dev/null 2>&1
"$headless" --quiet --clock 5 --keys 'r type:e.prm wait:3000' --world b.wld --scores b.csv --screen b.png >/dev/null 2>&1
same a.wld b.wld "--params against r"
same a.csv b.csv "--params against r"
same a.png b.png "--params against r"
grep -q '"settingsgiven": true' a.csv.json || fail "the sidecar does not say settings were given"
grep -q '"seed": 4321' a.csv.json || fail "the sidecar lacks the seed"
# Both records say which build made them, as --version does ("commit C,
# build T" on its second line).
version=$("$headless" --version | sed -n '1s/^quorl-headless //p')
built=$("$headless" --version | sed -n 2p)
commit=${built#commit }
commit=${commit%%, build *}
buildtype=${built##*, build }
provenance() {  # FILE
  local field
  for field in "version=$version" "commit=$commit" "buildtype=$buildtype"; do
    grep -qxF "  \"${field%%=*}\": \"${field#*=}\"," "$1" || fail "$1 lacks \"${field%%=*}\": \"${field#*=}\""
  done
}
[ -n "$version" ] && [ -n "$commit" ] && [ -n "$buildtype" ] && [ "$built" = "commit $commit, build $buildtype" ] ||
  fail "quorl-headless --version: $("$headless" --version)"
provenance a.csv.json

# --set on the defaults is the same run as a file written at the title page
# with those fields changed.
"$headless" --quiet --clock 9 --keys 'w type:d.prm' >/dev/null 2>&1
awk '{ $7 = 123; $20 = 77; $15 = 2; printf "%s ", $0 }' d.prm | sed 's/  *$/ /' >d2.prm
"$headless" --quiet --clock 9 --set traillength=123 --set seed=77 --set breedmethods2=2 --keys 'ENTER wait:3000' \
  --world s.wld >/dev/null 2>&1
"$headless" --quiet --clock 9 --keys 'r type:d2.prm wait:3000' --world t.wld >/dev/null 2>&1
same s.wld t.wld "--set against a changed file"

# --show-params: in file order, the values the program writes at the title
# page; --set wins over --params whatever their order.
for clock in 9 31337; do
  "$headless" --quiet --clock $clock --keys 'w type:show.prm' >/dev/null 2>&1
  shown=$("$headless" --clock $clock --show-params | grep -v '^#' | awk '{ printf "%s ", $3 }')
  [ "$shown" = "$(cat show.prm)" ] || fail "--show-params at clock $clock: $shown"
done
"$headless" --set traillength=123 --params e.prm --show-params | grep -q '^traillength = 123 ' ||
  fail "--set before --params does not win"
"$headless" --params e.prm --show-params | grep -q '^foodx1 = 450 ' || fail "--show-params does not show the file"

# The window program takes the same settings; a bad one ends it before any
# window opens.
window=$(dirname "$headless")/quorl
if [ -x "$window" ]; then
  "$window" --show-params --params e.prm --set traillength=123 | grep -q '^traillength = 123 ' ||
    fail "quorl --show-params"
  DISPLAY= "$window" --set traillength=0 >/dev/null 2>stderr
  [ $? -eq 2 ] && grep -q 'quorl: --set traillength=0: traillength cannot be 0' stderr || fail "quorl --set: $(cat stderr)"
fi

# The sidecar's command line makes the same run again.
rerun=$(sed -n 's/^  "rerunline": "\(.*\)",\{0,1\}$/\1/p' a.csv.json | sed 's/^quorl-headless //')
eval "set -- $rerun"
"$headless" --quiet "$@" --scores c.csv >/dev/null 2>&1
same a.csv c.csv "the sidecar's rerun"
same a.csv.json c.csv.json "the sidecar's rerun"

# Bad settings: a message naming the setting and its range, status 2,
# nothing run.
while IFS='|' read -r args message; do
  [ -z "$args" ] && continue
  eval "set -- $args"
  "$headless" --scores bad.csv "$@" >stdout 2>stderr
  rc=$?
  [ $rc -eq 2 ] || fail "$args: status $rc, wanted 2"
  grep -qF -- "$message" stderr || fail "$args: no '$message' in: $(head -c 300 stderr)"
  [ -e bad.csv ] && fail "$args: something ran"
  rm -f bad.csv
done <<'CASES'
--set traillength=900|traillength cannot be 900: traillength is 2 to 800
--set statesperant=12|statesperant is a power of two from 1 to 128
--set colonycount=seven|colonycount must be a whole number (colonycount is 1 to 6), not "seven"
--set preyvalue=40000|preyvalue is -32768 to 32767
--set trailength=100|unknown setting "trailength"; the settings are preyvalue
--set traillength|a setting is NAME=VALUE
--set|--set needs NAME=VALUE
--params missing.prm|cannot read the parameter file missing.prm
--params e.prm --params e.prm|--params is given twice
CASES
echo '1 2 3' >short.prm
"$headless" --params short.prm >/dev/null 2>stderr
grep -q 'short.prm' stderr || fail "a short parameter file is not named: $(cat stderr)"

# A sweep: two conditions of two replicates, every output.
cat >exp.toml <<'TOML'
name = "trail"
cycles = 4500
replicates = 2
seed = 1000
[settings]
colonycount = 3
breedcycles = 511
[grid]
traillength = [100, 800]
[outputs]
frames = 1500
TOML
"$sweep" run exp.toml out --jobs 3 >stdout 2>stderr || fail "the sweep failed: $(cat stderr)"
ids=$(grep -v '^#' out/plan.txt | grep -v '^name\|^cycles\|^grid' | cut -f1)
[ "$(echo $ids)" = "traillength-100_r0 traillength-100_r1 traillength-800_r0 traillength-800_r1" ] ||
  fail "run ids: $(echo $ids)"
for id in $ids; do
  [ -f out/runs/$id/run.json ] || fail "$id has no run.json"
  rm -rf alone && mkdir alone
  args=$(grep -P "^$id\t" out/plan.txt | cut -f7)
  (cd alone && eval "\"$headless\" --quiet $args" >/dev/null 2>&1) || fail "$id: its command line failed"
  for f in scores.csv scores.csv.json final.wld final.png frames/frame00001.png frames/frame00003.png; do
    same out/runs/$id/$f alone/$f "$id, run alone"
  done
  [ -e out/runs/$id/frames/frame00004.png ] && fail "$id: a frame too many"
  grep -q "\"commandline\": \"cd runs/$id && quorl-headless " out/runs/$id/run.json || fail "$id: run.json lacks its command"
  provenance out/runs/$id/run.json
done
ls -a out/runs | grep -q tmp && fail "temporary folders left: $(ls -a out/runs)"
for f in summary.csv conditions.csv tests.csv timeseries.csv scores.png scores.svg finals.png finals.svg experiment.toml; do
  [ -s out/$f ] || fail "out/$f is missing"
done
file out/scores.png | grep -q 'PNG image' || fail "scores.png is no picture"
[ "$(wc -l <out/summary.csv)" -eq 5 ] || fail "summary.csv rows: $(cat out/summary.csv)"
head -1 out/summary.csv | grep -q '^run,condition,traillength,replicate,seed,colonies,final0,final1,final2,last10mean0,last10mean1,last10mean2,bestcolony,bestfinal,cycles,seconds,metric$' ||
  fail "summary.csv header: $(head -1 out/summary.csv)"
# Each condition's mean, sd and interval from the runs' metric in
# summary.csv (t = 12.7062 for one degree of freedom); of two runs the
# median is the mean.
awk -F, 'NR > 1 { n[$3]++; s[$3] += $17; q[$3] += $17 * $17 }
  END { for (c in n) { m = s[c] / n[c]; sd = sqrt((q[c] - n[c] * m * m) / (n[c] - 1)); h = 12.7062 * sd / sqrt(n[c]);
        printf "traillength=%s,%s,top-last10,%d,%.3f,%.3f,%.3f,%.3f,%.3f\n", c, c, n[c], m, sd, m, m - h, m + h } }' \
  out/summary.csv | sort >want.csv
tail -n +2 out/conditions.csv | cut -d, -f1-7,10,11 | sort >got.csv
# Within rounding of the last digit.
paste -d, want.csv got.csv | awk -F, '{ for (i = 5; i <= 9; i++) if ($i - $(i + 9) > 0.0015 || $(i + 9) - $i > 0.0015) bad = 1 }
  END { exit bad }' || fail "conditions.csv: $(cat got.csv) wanted $(cat want.csv)"
# The table of every record: a row per breeding and colony of each run.
[ "$(($(wc -l <out/timeseries.csv) - 1))" -eq "$(cat out/runs/*/scores.csv | grep -vc '^breeding')" ] ||
  fail "timeseries.csv has $(wc -l <out/timeseries.csv) lines"
# Named conditions crossed with the grid, and events every run gets: each
# run's plan line, run by hand, makes the same final world.
cat >events.toml <<'TOML'
name = "events"
cycles = 5000
[grid]
traillength = [100, 300]
[[conditions]]
name = "sex-only"
settings = { breedmethods1 = 4, breedmethods2 = 4, breedmethods3 = 4, breedmethods4 = 4, breedcycles = 1023 }
[[conditions]]
name = "all"
[[events]]
breeding = 1
keys = "s T"
[[events]]
cycle = 3000
set = { foodon = 1, foodcount = 1, foodx0 = 300, foody0 = 200, foodxradius0 = 40, foodyradius0 = 30 }
TOML
"$sweep" run events.toml evout --jobs 2 --quiet >stdout 2>stderr || fail "the sweep of events failed: $(cat stderr)"
grep -q '^grid	conditionname	traillength$' evout/plan.txt || fail "events plan head: $(cat evout/plan.txt)"
ids=$(grep -v '^#' evout/plan.txt | grep -v '^name\|^cycles\|^grid' | cut -f1)
[ "$(echo $ids)" = "sex-only_traillength-100_r0 sex-only_traillength-300_r0 all_traillength-100_r0 all_traillength-300_r0" ] ||
  fail "events run ids: $(echo $ids)"
grep -q "^sex-only_traillength-100_r0	0	0	1000	sex-only traillength=100	sex-only	100	.* --at '1024:s T' --at 3000:set:foodon=1," evout/plan.txt ||
  fail "events plan line: $(grep '^sex-only_traillength-100_r0' evout/plan.txt)"
grep -q "^all_traillength-100_r0	.* --at '2048:s T' " evout/plan.txt || fail "breeding 1 of the defaults: $(cat evout/plan.txt)"
for id in $ids; do
  rm -rf alone && mkdir alone
  args=$(grep -P "^$id\t" evout/plan.txt | cut -f8)
  (cd alone && eval "\"$headless\" --quiet $args" >/dev/null 2>&1) || fail "$id: its command line failed"
  for f in final.wld scores.csv scores.csv.json final.png colonystats.csv lineage.csv; do same evout/runs/$id/$f alone/$f "$id with events, run alone"; done
done
grep -q '^traillength-100_r1,traillength=100,100,1,1001,3,' out/summary.csv || fail "summary.csv row: $(sed -n 3p out/summary.csv)"
awk -F, 'NR > 1 && $15 != 4500 { exit 1 }' out/summary.csv || fail "cycles in summary.csv"

# Summaries at once each draw their own pictures and leave nothing behind;
# a rerun draws the same pictures.
cp out/scores.png first.png
for round in 1 2 3 4 5; do
  "$sweep" summarize out --quiet 2>a.err &
  a=$!
  "$sweep" summarize out --quiet 2>b.err &
  b=$!
  wait $a || fail "summaries at once, round $round: $(cat a.err)"
  wait $b || fail "summaries at once, round $round: $(cat b.err)"
done
ls -A out out/plots | grep -v '^\.written$' | grep -q '^\.\|tmp' && fail "summaries at once left: $(ls -A out out/plots)"
# The scripts draw the same pictures again from anywhere, beside themselves.
(cd / && gnuplot "$tmp/out/plots/scores.gp" "$tmp/out/plots/finals.gp") || fail "the plot scripts failed when run alone"
[ -s out/plots/scores.png ] && [ -s out/plots/finals.svg ] || fail "the plot scripts drew nothing beside them"
same first.png out/scores.png "scores.png drawn again"

# Resume: only what is missing runs again, and comes back the same.
cp -r out/runs/traillength-800_r0 keep
rm -rf out/runs/traillength-800_r0
"$sweep" run exp.toml out --no-summary 2>stderr || fail "the resumed sweep failed"
grep -q '1 runs done.*3 already complete' stderr || fail "resume: $(cat stderr)"
for f in scores.csv final.wld final.png; do same keep/$f out/runs/traillength-800_r0/$f "resumed run"; done

# A changed experiment into the same folder is refused, and nothing runs.
sed 's/seed = 1000/seed = 1001/' exp.toml >changed.toml
before=$(ls -la --time-style=full-iso out/runs | md5sum)
"$sweep" run changed.toml out >stdout 2>stderr
[ $? -eq 2 ] || fail "a changed experiment was not refused"
grep -q 'holds the runs of a different experiment' stderr || fail "refusal: $(cat stderr)"
[ "$(ls -la --time-style=full-iso out/runs | md5sum)" = "$before" ] || fail "the refused experiment changed out/runs"
# Raised cycles make no other change acceptable.
sed 's/seed = 1000/seed = 1001/; s/cycles = 4500/cycles = 4600/' exp.toml >changed2.toml
"$sweep" run changed2.toml out >stdout 2>stderr
[ $? -eq 2 ] && grep -q 'holds the runs of a different experiment' stderr || fail "raised and changed: $(cat stderr)"
[ "$(ls -la --time-style=full-iso out/runs | md5sum)" = "$before" ] || fail "the refused experiment changed out/runs"

# Task slices: task T takes runs T*K .. T*K+K-1 of the fixed order.
"$sweep" run exp.toml sliced --task 1 --runs-per-task 3 --no-summary --quiet || fail "--task 1"
[ "$(ls sliced/runs)" = "traillength-800_r1" ] || fail "--task 1 --runs-per-task 3 ran: $(ls sliced/runs)"
"$sweep" run exp.toml sliced --task 2 --runs-per-task 3 --no-summary --quiet 2>stderr
[ $? -eq 2 ] && grep -q 'no task 2: the experiment.s 4 runs make 2 tasks of 3 runs, numbered 0 to 1' stderr ||
  fail "--task past the end: $(cat stderr)"
"$sweep" run exp.toml sliced --only traillength-100_r1 --only traillength-100_r0 --only traillength-100_r1 \
  --no-summary 2>stderr || fail "--only"
grep -q '^quorl-sweep: 2 runs done' stderr || fail "--only named twice: $(cat stderr)"
[ "$(ls sliced/runs | wc -l)" -eq 3 ] || fail "--only ran: $(ls sliced/runs)"
# A few runs in a prepared folder check it without planning all, and still
# refuse a changed experiment, or a plan that is not this one's.
for opt in "--only traillength-800_r0" "--task 0"; do
  "$sweep" run changed.toml sliced $opt --no-summary >stdout 2>stderr
  [ $? -eq 2 ] && grep -q 'holds the runs of a different experiment' stderr || fail "$opt, changed: $(cat stderr)"
done
cp -r sliced edited
sed -i 's/--set traillength=800 /--set traillength=799 /' edited/plan.txt
"$sweep" run exp.toml edited --only traillength-800_r0 --no-summary >stdout 2>stderr
[ $? -eq 2 ] && grep -q 'holds the runs of a different experiment' stderr || fail "edited plan: $(cat stderr)"
[ -e edited/runs/traillength-800_r0 ] && fail "a run of an edited plan was made"
"$sweep" run exp.toml sliced --only nosuchrun >/dev/null 2>stderr
[ $? -eq 2 ] && grep -q 'no run nosuchrun' stderr || fail "--only nosuchrun: $(cat stderr)"
[ -e sliced/summary.csv ] && fail "--no-summary wrote a summary"

# A plan.txt that is a folder is told, not thrown.
mkdir -p dirplan/plan.txt
"$sweep" run exp.toml dirplan >stdout 2>stderr
[ $? -eq 2 ] && grep -q 'dirplan/plan.txt is not a file' stderr || fail "plan.txt a folder: $(cat stderr)"

# Two different experiments started on one new folder: one is taken, the
# other refused, every time.
printf 'name = "a"\ncycles = 2000\nreplicates = 3\n' >a.toml
printf 'name = "b"\ncycles = 2000\nreplicates = 3\n' >b.toml
for i in $(seq 8); do
  for cmd in run list; do
    "$sweep" $cmd a.toml race$cmd$i >/dev/null 2>/dev/null &
    a=$!
    "$sweep" $cmd b.toml race$cmd$i >/dev/null 2>/dev/null &
    b=$!
    wait $a; ra=$?
    wait $b; rb=$?
    [ "$ra$rb" = 02 ] || [ "$ra$rb" = 20 ] || fail "$cmd of two experiments at once: status $ra and $rb"
  done
done

# Processes sharing a folder compute each run once, all end well, and one
# summary is written.
printf 'name = "shared"\ncycles = 20000\nreplicates = 6\n' >shared.toml
for i in 1 2 3; do
  "$sweep" run shared.toml sharedout$i --jobs 2 >/dev/null 2>e1 &
  a=$!
  "$sweep" run shared.toml sharedout$i --jobs 2 >/dev/null 2>e2 &
  b=$!
  wait $a; ra=$?
  wait $b; rb=$?
  [ "$ra$rb" = 00 ] || fail "two runs at once: status $ra and $rb: $(cat e1 e2)"
  done=$(cat e1 e2 | sed -n 's/^quorl-sweep: \([0-9]*\) runs done.*/\1/p' | awk '{ n += $1 } END { print n }')
  [ "$done" = 6 ] || fail "two runs at once computed $done runs: $(cat e1 e2)"
  [ -s sharedout$i/summary.csv ] || fail "two runs at once wrote no summary: $(cat e1 e2)"
  [ -z "$(ls -A sharedout$i/runs | grep '^\.')" ] || fail "two runs at once left: $(ls -A sharedout$i/runs)"
done

# A signal as the folder is being made leaves no temporary behind (a plan
# of 20,000 runs, so that the signal comes while it is written).
printf 'name = "mid"\ncycles = 1\nreplicates = 200\n[grid]\ntraillength = [%s]\n' "$(seq -s, 100 199)" >mid.toml
for i in $(seq 40); do
  "$sweep" run mid.toml termout$i --jobs 1 --no-summary --quiet >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100000); do [ -d termout$i/runs ] || ! kill -0 $pid 2>/dev/null && break; done
  kill -TERM $pid 2>/dev/null
  wait $pid
done
left=$(ls -A termout* 2>/dev/null | grep 'tmp-')
[ -z "$left" ] || fail "SIGTERM left temporaries: $left"

# A list is read line by line: a line break in a path would start a command
# of its own, so such a path is refused.
nl=$'\n'
for out in "nl${nl}touch injected${nl}" "tab$(printf '\t')out"; do
  "$sweep" list exp.toml "$out" >commands 2>stderr
  [ $? -eq 2 ] && grep -q "output folder's path holds" stderr || fail "list into a path with control characters: $(cat stderr)"
  [ -s commands ] && fail "list printed commands for a path with control characters"
  [ -e "$out" ] && fail "list prepared a path with control characters"
done
mkdir "exp${nl}dir" && cp exp.toml "exp${nl}dir/"
"$sweep" list "exp${nl}dir/exp.toml" nlout >commands 2>stderr
[ $? -eq 2 ] && grep -q "experiment file's path holds a newline" stderr || fail "list of an experiment path with a newline"
[ -e injected ] && fail "a command was injected"

# Errors in the experiment file: every one with its line, nothing created.
cat >bad.toml <<'TOML'
name = "bad"
cycles = 0
replicate = 3
[settings]
trailength = 5
[grid]
colonycount = []
TOML
"$sweep" run bad.toml badout >stdout 2>stderr
[ $? -eq 2 ] || fail "a bad experiment ran"
for m in 'bad.toml:2: cycles must be a whole number from 1' 'bad.toml:3: unknown key "replicate"' \
  'bad.toml:5: unknown setting "trailength" in [settings]' 'bad.toml:7: colonycount in [grid] must be a list of one or more'; do
  grep -qF "$m" stderr || fail "no '$m' in: $(cat stderr)"
done
[ -e badout ] && fail "a bad experiment created its output folder"

# Failed runs are listed and make the status non-zero; nothing half done
# stays. The runs fail as on a full disk: the plan fits in 4 KB, a final
# world does not (nor would the first generation's genomes).
printf 'name = "full"\ncycles = 100\nreplicates = 2\n[outputs]\nlineage = false\n' >full.toml
(trap '' XFSZ; ulimit -f 4; exec "$sweep" run full.toml fullout >stdout 2>stderr)
[ $? -eq 1 ] || fail "failed runs gave status 0"
[ "$(grep -c 'quorl-sweep: run r[01]: cannot write fullout/runs/.*/final.wld' stderr)" -eq 2 ] ||
  fail "failures not listed: $(cat stderr)"
[ -z "$(ls -A fullout/runs)" ] || fail "failed runs left: $(ls -A fullout/runs)"

# Ctrl+C: the runs going on stop, complete ones stay, the same command
# goes on from there.
# One run at a time, long enough that the signal comes before the last ends
# even on a loaded machine.
printf 'name = "long"\ncycles = 400000\nreplicates = 4\n' >long.toml
"$sweep" run long.toml longout --jobs 1 --no-summary >/dev/null 2>stderr &
pid=$!
for _ in $(seq 1200); do
  [ -n "$(ls longout/runs/*/run.json 2>/dev/null)" ] && break
  sleep 0.05
done
kill -INT $pid
wait $pid
rc=$?
[ $rc -eq 130 ] || fail "Ctrl+C: status $rc"
done=$(ls longout/runs/*/run.json 2>/dev/null | wc -l)
[ "$done" -ge 1 ] && [ "$done" -lt 4 ] || fail "Ctrl+C kept $done complete runs"
ls -a longout/runs | grep -q tmp && fail "Ctrl+C left temporary folders"
grep -q 'stopped by a signal' stderr || fail "Ctrl+C: $(cat stderr)"
# A killed process leaves its temporary folder; the next run removes it.
mkdir longout/runs/.r0.tmp-$(hostname)-999999999-0
"$sweep" run long.toml longout --jobs 2 --quiet || fail "the sweep after Ctrl+C failed"
[ "$(ls longout/runs | wc -l)" -eq 4 ] || fail "after Ctrl+C: $(ls longout/runs)"
ls -a longout/runs | grep -q tmp && fail "a dead process's temporary folder stayed"
# So on a machine whose name fills all 64 characters a name may have, and a
# killed run's claim is taken over by the next one.
long=$(printf 'h%.0s' $(seq 64))
if unshare --uts true 2>/dev/null; then
  unshare --uts bash -c '
    hostname "$1" || exit 1
    "$2" run long.toml longhost --jobs 2 --no-summary --quiet & pid=$!
    for _ in $(seq 1200); do [ -n "$(ls -A longhost/runs 2>/dev/null)" ] && break; sleep 0.05; done
    kill -KILL $pid; wait $pid 2>/dev/null
    ls -A longhost/runs | grep -q "\.claim$" || exit 3
    "$2" run long.toml longhost --only r0 --no-summary --quiet || exit 4
    "$2" run long.toml longhost --no-summary --quiet || exit 5
    [ -z "$(ls -A longhost/runs | grep "^\.")" ] || exit 6' _ "$long" "$sweep"
  rc=$?
  [ $rc -eq 0 ] || fail "a 64-character host name: step $rc, left $(ls -A longhost/runs)"
fi

# Runs keep checkpoints: a sweep killed in the middle goes on from them, and
# raising cycles takes complete runs further; either way every file of every
# run is the straight sweep's (the checkpoints too, in the same folder), but
# for the measured seconds.
cat >ck.toml <<'TOML'
name = "checkpointed"
cycles = 300000
checkpoint = 40000
replicates = 2
[settings]
colonycount = 3
breedcycles = 511
[grid]
traillength = [100, 800]
[outputs]
frames = 100000
antstats = 5
snapshots = 40
TOML
sed 's/^cycles = .*/cycles = 700000/' ck.toml >ck2.toml
untimed() {  # FILE.csv without its columns of measured time
  awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) keep[i] = ($i !~ /second/) }
           { line = ""; for (i = 1; i <= NF; i++) if (keep[i]) line = line (line == "" ? "" : ",") $i; print line }' "$1"
}
sameruns() {  # FOLDER FOLDER what
  local d id
  for d in "$1"/runs/*/; do
    id=$(basename "$d")
    diff -r -q -x run.json "$d" "$2/runs/$id" >/dev/null || fail "$3, $id: $(diff -r -q -x run.json "$d" "$2/runs/$id")"
    cmp -s <(grep -v '"seconds"' "$d/run.json") <(grep -v '"seconds"' "$2/runs/$id/run.json") || fail "$3, $id: run.json"
  done
  cmp -s <(untimed "$1/summary.csv") <(untimed "$2/summary.csv") || fail "$3: summary.csv"
}
"$sweep" run ck2.toml ckout --jobs 2 --quiet || fail "the checkpointed sweep failed"
[ "$(sed -n 4p ckout/runs/traillength-800_r1/checkpoint.ck)" = "cycle 700000" ] || fail "no final checkpoint"
mv ckout ckout.straight
"$sweep" run ck2.toml ckout --jobs 2 --quiet &
pid=$!
for _ in $(seq 1000); do [ -n "$(ls ckout/runs/*/checkpoint.ck 2>/dev/null)" ] && break; sleep 0.01; done
sleep 0.2
kill -KILL $pid
wait $pid 2>/dev/null
kept=$(ls ckout/runs/*/run.json 2>/dev/null | wc -l)
[ "$kept" -lt 4 ] || echo "note: the sweep was killed only after its runs were complete"
# A run killed after a checkpoint keeps its files and goes on with them.
inodes=$(for f in ckout/runs/*/checkpoint.ck; do stat -c '%n %i' "$(dirname "$f")/lineage.csv"; done)
"$sweep" run ck2.toml ckout --jobs 2 --quiet || fail "the sweep after a kill failed"
for f in ckout/runs/*/lineage.csv; do
  grep -qxF "$f $(stat -c %i "$f")" <<<"$inodes" || [ -z "$(grep -F "$f " <<<"$inodes")" ] ||
    fail "$f was begun again, not continued"
done
sameruns ckout.straight ckout "killed and continued"
ls -A ckout/runs | grep -q '^\.' && fail "the continued sweep left: $(ls -A ckout/runs)"
for every in 40000 0; do
  rm -rf ckout
  sed "s/^checkpoint = .*/checkpoint = $every/" ck.toml >ckshort.toml
  sed "s/^checkpoint = .*/checkpoint = $every/" ck2.toml >cklong.toml
  "$sweep" run ckshort.toml ckout --jobs 4 --quiet || fail "the short sweep failed"
  if [ $every -eq 0 ]; then
    ls ckout/runs/*/checkpoint.ck >/dev/null 2>&1 && fail "checkpoint = 0 made checkpoints"
    "$sweep" run cklong.toml ckout.straight0 --jobs 4 --quiet || fail "the straight sweep without checkpoints failed"
  fi
  # Raised but not yet run, the runs are not complete for a summary.
  "$sweep" list cklong.toml ckout >/dev/null 2>stderr || fail "list of the raised experiment"
  grep -q 'cycles raised from 300000 to 700000' stderr || fail "raised: $(cat stderr)"
  "$sweep" summarize ckout 2>stderr
  grep -q '4 runs are not complete and left out' stderr || fail "summary of runs not yet raised: $(cat stderr)"
  "$sweep" run cklong.toml ckout --jobs 4 >stdout 2>stderr || fail "the raised sweep failed: $(cat stderr)"
  grep -q '^quorl-sweep: 4 runs done' stderr || fail "raised, checkpoint = $every: $(cat stderr)"
  [ $every -eq 0 ] && sameruns ckout.straight0 ckout "raised without checkpoints" ||
    sameruns ckout.straight ckout "raised from 300000 to 700000"
  "$sweep" run ckshort.toml ckout --jobs 4 --quiet 2>stderr
  [ $? -eq 2 ] && grep -q 'holds runs of 700000 cycles; cycles can be raised .* but not lowered' stderr ||
    fail "lowered cycles: $(cat stderr)"
done

# On a terminal a progress line shows the runs done, the speed and the time
# left.
if script -qec true /dev/null >/dev/null 2>&1; then
  printf 'name = "tty"\ncycles = 200000\nreplicates = 4\n' >tty.toml
  script -qec "'$sweep' run tty.toml ttyout --jobs 2 --no-summary" tty.txt >/dev/null
  grep -Eq $'\rruns [0-9] of 4 done.*, [0-9.]+M cycles/s, .* left' tty.txt ||
    fail "no progress line on a terminal: $(cat -A tty.txt | head -c 400)"
  [ "$(ls ttyout/runs | wc -l)" -eq 4 ] || fail "the terminal sweep ran $(ls ttyout/runs)"
fi

# An output that cannot be written refuses the run before it starts.
"$headless" --quiet --keys ENTER --world /nonexistent-dir/w.wld >/dev/null 2>stderr
[ $? -eq 2 ] && grep -q 'cannot write /nonexistent-dir/w.wld' stderr || fail "--world failure: $(cat stderr)"

# GNU parallel over list gives the same runs; the summary matches but for
# the measured seconds.
mkdir "para dir"
"$sweep" list exp.toml "para dir/out" >commands || fail "list failed"
[ "$(wc -l <commands)" -eq 4 ] || fail "list: $(cat commands)"
grep -q "run .*/exp.toml '.*/para dir/out' --only traillength-100_r0 " commands || fail "list: $(head -1 commands)"
parallel --will-cite -j 4 <commands || fail "parallel failed"
"$sweep" summarize "para dir/out" --quiet || fail "summarize failed"
for f in summary.csv conditions.csv; do
  cut -d, -f1-15 out/$f >a.txt
  cut -d, -f1-15 "para dir/out/$f" >b.txt
  same a.txt b.txt "$f through parallel"
done

[ $failures -eq 0 ] && echo "all sweep checks passed"
exit $((failures > 0))
