#!/usr/bin/env bash
# quorl-sweep slurm on a real cluster: a throwaway one-node Slurm cluster on
# 127.0.0.1 (its own munge key and socket, free ports, state and logs in a
# temporary folder, every daemon started and stopped here by its pid) runs a
# small sweep as a job array with the summary after it; its summary.csv must
# equal that of the same sweep run here, apart from the measured time. A
# sweep whose runs fail must fail its tasks and have its summary cancelled.
# Usage: sweep.sh PATH-TO-quorl-sweep
set -uo pipefail
PATH=$PATH:/usr/sbin:/sbin
bin=$(realpath "$1")

missing=""
for p in munged slurmctld slurmd sbatch sinfo squeue scontrol scancel; do
  command -v "$p" >/dev/null || missing+=" $p"
done
if [ -n "$missing" ]; then
  echo "SKIP: the Slurm daemons are not installed (missing:$missing); scripts/deps test installs them"
  exit 77
fi

tmp=$(mktemp -d /tmp/quorl-slurm-XXXXXX)
pids=()
jobs=()
stop() {  # by pid, waiting a few seconds before insisting
  local pid=$1
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
cleanup() {
  [ ${#jobs[@]} -gt 0 ] && scancel "${jobs[@]}" 2>/dev/null
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop "${pids[i]}"; done
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
fail() {
  echo "FAIL: $*"
  for f in "$tmp"/log/*.log "$tmp"/out/slurm/*.out; do
    [ -f "$f" ] && { echo "--- $f"; tail -n 20 "$f"; }
  done
  exit 1
}

# Two ports nothing listens on.
freeport() {
  local p
  for _ in $(seq 100); do
    p=$((20000 + RANDOM % 40000))
    [ "$p" = "${taken:-}" ] && continue
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return 0; }
  done
  return 1
}
# The state a job ends in, waiting at most 90 s (or $2 s).
endstate() {
  local state=""
  for _ in $(seq $((${2:-90} * 5))); do
    state=$(scontrol show job "$1" -o 2>/dev/null | grep -o 'JobState=[A-Z_]*' | head -1 | cut -d= -f2)
    case $state in COMPLETED | FAILED | CANCELLED | TIMEOUT | NODE_FAIL | OUT_OF_MEMORY) break ;; esac
    sleep 0.2
  done
  echo "$state"
}

ctldport=$(freeport) || fail "no free port"
taken=$ctldport
dport=$(freeport) || fail "no free port"

d=$tmp
host=$(hostname -s)
user=$(id -un)
mkdir -p "$d/state" "$d/spool" "$d/log" "$d/munge"
chmod 700 "$d/munge"
head -c 1024 /dev/urandom >"$d/munge/munge.key"
chmod 400 "$d/munge/munge.key"
munged --foreground --force --key-file="$d/munge/munge.key" --socket="$d/munge/munge.socket" \
  --pid-file="$d/munge/munged.pid" --seed-file="$d/munge/munge.seed" --log-file="$d/log/munged.log" \
  >"$d/log/munged.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$d/munge/munge.socket" ] && break; sleep 0.1; done
[ -S "$d/munge/munge.socket" ] || fail "munged did not start"

cat >"$d/slurm.conf" <<CONF
ClusterName=quorltest
SlurmctldHost=$host(127.0.0.1)
SlurmUser=$user
SlurmdUser=$user
AuthType=auth/munge
AuthInfo=socket=$d/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$d/state
SlurmdSpoolDir=$d/spool
SlurmctldPidFile=$d/slurmctld.pid
SlurmdPidFile=$d/slurmd.pid
SlurmctldPort=$ctldport
SlurmdPort=$dport
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/backfill
ReturnToService=2
MpiDefault=none
MailProg=/bin/true
MinJobAge=600
SlurmctldLogFile=$d/log/slurmctld.log
SlurmdLogFile=$d/log/slurmd.log
NodeName=$host NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=quorl Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$d/slurm.conf
slurmctld -D -c >"$d/log/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D >"$d/log/slurmd.out" 2>&1 &
pids+=($!)
state=""
for _ in $(seq 150); do
  state=$(sinfo -h -o %T 2>/dev/null)
  [ "$state" = idle ] && break
  sleep 0.2
done
[ "$state" = idle ] || fail "the node is not idle after 30 s (state: $state)"

# A small sweep: 3 conditions of 2 replicates, 2 tasks of 4 and 2 runs. The
# experiment sits in a folder whose name needs quoting in a shell.
exp="$d/it's an experiment"
mkdir -p "$exp"
cat >"$exp/trail.toml" <<'TOML'
name = "slurmtest"
cycles = 3000
replicates = 2
seed = 50
[settings]
colonycount = 3
breedcycles = 255
[grid]
traillength = [20, 100, 300]
TOML

# sbatch reads the bundle -Ha0-0 as -H -a 0-0: the array would run one task
# of the six. Short options are refused before anything is written or
# submitted.
"$bin" slurm "$exp/trail.toml" "$d/short" --submit -Ha0-0 >"$d/short.out" 2>"$d/short.err"
rc=$?
[ "$rc" = 2 ] || fail "-Ha0-0 was taken (status $rc): $(cat "$d/short.out" "$d/short.err")"
grep -q -- "-Ha0-0: short options are not taken" "$d/short.err" || fail "-Ha0-0 refused with: $(cat "$d/short.err")"
[ ! -e "$d/short" ] && [ ! -s "$d/short.out" ] || fail "-Ha0-0 left $(ls "$d/short") and: $(cat "$d/short.out")"

"$bin" slurm "$exp/trail.toml" "$d/out" --submit --runs-per-task 4 --time=10 >"$d/submitted" 2>"$d/submit.err" ||
  fail "submit failed: $(cat "$d/submit.err")"
arrayid=$(awk '/^array job/ {sub(":", "", $3); print $3}' "$d/submitted")
summaryid=$(awk '/^summary job/ {sub(",", "", $3); print $3}' "$d/submitted")
[ -n "$arrayid" ] && [ -n "$summaryid" ] || fail "no job ids in: $(cat "$d/submitted")"
jobs=("$arrayid" "$summaryid")
grep -q "^array job $arrayid: 2 tasks of 4 runs (6 in all)$" "$d/submitted" || fail "submitted: $(cat "$d/submitted")"
grep -q -- "--array=0-1$" "$d/out/sweep.sbatch" || fail "no --array=0-1 in sweep.sbatch"
grep -q -- "--time=10$" "$d/out/summarize.sbatch" || fail "the sbatch option is not in summarize.sbatch"

# Wait for the summary, which waits for the array.
summarystate=$(endstate "$summaryid")
[ "$summarystate" = COMPLETED ] || fail "the summary job ended as '$summarystate'"
arraystates=$(scontrol show job "$arrayid" -o | grep -o 'JobState=[A-Z_]*' | sort | uniq -c | tr -s ' ')
[ "$arraystates" = " 2 JobState=COMPLETED" ] || fail "array tasks: $arraystates"
[ "$(ls "$d/out/runs" | wc -l)" = 6 ] || fail "runs: $(ls "$d/out/runs")"

# The same sweep here.
"$bin" run "$exp/trail.toml" "$d/local" --jobs 4 --quiet >"$d/local.out" 2>&1 || fail "local run: $(cat "$d/local.out")"

# Drops the columns of measured time.
untimed() {
  awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) keep[i] = ($i !~ /second/) }
           { line = ""; for (i = 1; i <= NF; i++) if (keep[i]) line = line (line == "" ? "" : ",") $i; print line }' "$1"
}
[ -s "$d/out/summary.csv" ] || fail "the cluster wrote no summary.csv"
untimed "$d/out/summary.csv" >"$d/cluster.csv"
untimed "$d/local/summary.csv" >"$d/here.csv"
[ "$(head -1 "$d/cluster.csv")" != "$(head -1 "$d/out/summary.csv")" ] || fail "no column of measured time was found"
[ "$(wc -l <"$d/cluster.csv")" = 7 ] || fail "summary.csv has $(wc -l <"$d/cluster.csv") lines, wanted 7"
cmp -s "$d/cluster.csv" "$d/here.csv" || fail "summary.csv differs: $(diff "$d/cluster.csv" "$d/here.csv")"

# Runs longer than a task may take: told before its time limit, a task stops
# its runs, each with a checkpoint, and requeues itself; the next round goes
# on from the checkpoints, and the rounds together give the summary the same
# sweep gives here. The warning is sent here, once each task's run has
# begun, as Slurm sends it --signal's time before the limit: waiting for the
# limit itself would take minutes a round and as many rounds as a slow
# build needs.
cat >"$d/long.toml" <<'TOML'
name = "requeued"
cycles = 20000000
checkpoint = 500000
replicates = 2
[settings]
colonycount = 3
TOML
"$bin" slurm "$d/long.toml" "$d/long" --submit --runs-per-task 1 --time=30 \
  >"$d/submitted" 2>"$d/submit.err" || fail "submit failed: $(cat "$d/submit.err")"
grep -q -- "--signal=B:USR1@" "$d/long/sweep.sbatch" || fail "sweep.sbatch asks for no warning before the limit"
arrayid=$(awk '/^array job/ {sub(":", "", $3); print $3}' "$d/submitted")
summaryid=$(awk '/^summary job/ {sub(",", "", $3); print $3}' "$d/submitted")
[ -n "$arrayid" ] && [ -n "$summaryid" ] || fail "no job ids in: $(cat "$d/submitted")"
jobs+=("$arrayid" "$summaryid")
# A claim shows the task's program running, its trap set.
for _ in $(seq 600); do
  [ "$(ls -A "$d/long/runs" 2>/dev/null | grep -c '\.claim$')" = 2 ] && break
  sleep 0.1
done
[ "$(ls -A "$d/long/runs" 2>/dev/null | grep -c '\.claim$')" = 2 ] || fail "the tasks' runs did not begin"
for task in 0 1; do
  scancel --batch --signal=USR1 "${arrayid}_$task" || fail "cannot signal task $task"
done
# A requeued task may wait before it starts again; it need not here.
for _ in $(seq 300); do
  restarts=$(scontrol show job "$arrayid" -o | grep -o 'Restarts=[0-9]*' | cut -d= -f2 | sort -n | head -1)
  [ "${restarts:-0}" -ge 1 ] && break
  sleep 0.2
done
[ "${restarts:-0}" -ge 1 ] || fail "the tasks were not requeued: $(scontrol show job "$arrayid" -o)"
for task in 0 1; do
  scontrol update JobId="${arrayid}_$task" StartTime=now 2>/dev/null || true
done
"$bin" run "$d/long.toml" "$d/longlocal" --jobs 2 --quiet >"$d/local.out" 2>&1 || fail "local run: $(cat "$d/local.out")"
summarystate=$(endstate "$summaryid" 600)
[ "$summarystate" = COMPLETED ] || fail "the summary of requeued tasks ended as '$summarystate'"
untimed "$d/long/summary.csv" >"$d/cluster.csv"
untimed "$d/longlocal/summary.csv" >"$d/here.csv"
cmp -s "$d/cluster.csv" "$d/here.csv" || fail "requeued summary.csv differs: $(diff "$d/cluster.csv" "$d/here.csv")"
# Every file of every run too, but the checkpoint, which names its folder.
for r in "$d"/long/runs/*/; do
  here=$d/longlocal/runs/$(basename "$r")
  diff -r -q -x run.json -x checkpoint.ck "$r" "$here" >/dev/null ||
    fail "requeued run $(basename "$r") differs: $(diff -r -q -x run.json -x checkpoint.ck "$r" "$here")"
done
grep -q 'Requeue of JobId=.*returned an error' "$d/log/slurmctld.log" &&
  fail "a requeue was refused: $(grep 'Requeue of' "$d/log/slurmctld.log")"

# Runs that fail (as on a full disk: the jobs take on the 4 KB limit on the
# size of a file, which a final world passes) fail their task, and the
# summary is cancelled rather than left waiting for ever.
printf 'name = "broken"\ncycles = 100\nreplicates = 2\n' >"$d/broken.toml"
(ulimit -f 4; exec "$bin" slurm "$d/broken.toml" "$d/broken" --submit) >"$d/submitted" 2>"$d/submit.err" ||
  fail "submit failed: $(cat "$d/submit.err")"
arrayid=$(awk '/^array job/ {sub(":", "", $3); print $3}' "$d/submitted")
summaryid=$(awk '/^summary job/ {sub(",", "", $3); print $3}' "$d/submitted")
[ -n "$arrayid" ] && [ -n "$summaryid" ] || fail "no job ids in: $(cat "$d/submitted")"
jobs+=("$arrayid" "$summaryid")
summarystate=$(endstate "$summaryid")
[ "$summarystate" = CANCELLED ] || fail "the summary of failed tasks ended as '$summarystate'"
scontrol show job "$summaryid" -o | grep -q 'Reason=DependencyNeverSatisfied' ||
  fail "the summary was cancelled for another reason: $(scontrol show job "$summaryid" -o)"
[ "$(endstate "$arrayid")" = FAILED ] || fail "the tasks of failing runs did not fail"
[ -e "$d/broken/summary.csv" ] && fail "a summary of failed runs was written"
echo "ok: 6 runs in 2 array tasks and the summary after them, as run here; failed tasks cancel the summary;" \
  "short options refused"
