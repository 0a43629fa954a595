#!/usr/bin/env bash
# The simulation runs in the window: with the colonies slowed down the
# playfield shows their colours and the score band stays empty until the
# first breeding; at full speed the title reports cycles per second, at
# least half of what quorl-headless runs, with at least 50 frames a second,
# all drawn on the window's own thread.
# QUORL_STATS makes quorl report the frames it presents on standard error.
# Usage: running.sh QUORL QUORL-HEADLESS SOURCEDIR QUORL-E2E
set -euo pipefail
source "$3/tests/e2e/lib.sh"
e2eargs "$@"
# A screen on which the window opens at 640x480, one window pixel to a
# frame-buffer pixel. The virtual server draws with a software renderer whose
# cost grows with the window's pixels; at this size the speed compared below
# is the program's own, not the renderer's.
screensize=800x600
startx
export QUORL_STATS=1

# The score band is rows 0..30; the playfield starts at row 31.
band() { convert "$work/shot.png" -crop 640x31+0+0 +repage "$@"; }
field() { convert "$work/shot.png" -crop 640x449+0+31 +repage "$@"; }
shoot() { import -window "$wid" "$work/shot.png" 2>/dev/null || fail "no screenshot"; }

# The colonies' colours as quorl-headless shows them after 50 slow cycles.
"$headless" --clock 1 --keys ", wait:50 q" --screen "$work/headless.png" >/dev/null 2>&1
convert "$work/headless.png" -crop 640x449+0+31 +repage -unique-colors -depth 8 txt: |
    awk 'NR > 1 {print $3}' | grep -v '^#000000$' >"$work/colonycolours"
[ "$(wc -l <"$work/colonycolours")" -ge 4 ] || fail "quorl-headless shows no colonies"

echo "== slowed down (the title key ',' sets slowdown 1): colonies, no score line yet"
clock=$(date +%s)
startquorl
waittitle '^QUORL$'
key comma
waittitle 'cycles/s$'
sleep 1
shoot
field -unique-colors -depth 8 txt: | awk 'NR > 1 {print $3}' >"$work/fieldcolours"
while read -r c; do
    grep -qx "$c" "$work/fieldcolours" || fail "the playfield lacks the colony colour $c"
done <"$work/colonycolours"
[ "$(band -format %k info:)" = 1 ] || fail "the score band shows something before the first breeding"
echo "playfield shows the colonies' colours $(tr '\n' ' ' <"$work/colonycolours"); score band empty"

echo "== full speed ('.' sets slowdown 0): the first breeding draws the score line"
key period
waittitle 'M cycles/s$|k cycles/s$'
shoot
[ "$(band -format %k info:)" -gt 1 ] || fail "no score line after the first breeding"
# The window draws and presents on its one thread, the one that made it:
# while the colonies run at full speed its other threads (the sound
# device's) use next to no CPU.
hz=$(getconf CLK_TCK)
otherticks() {
    local t
    for t in /proc/"$pid"/task/*; do
        [ "${t##*/}" = "$pid" ] || awk '{print $14 + $15}' "$t/stat" 2>/dev/null || true
    done | awk '{s += $1} END {print s + 0}'
}
a=$(otherticks)
sleep 4
b=$(otherticks)
awk -v t=$((b - a)) -v hz="$hz" 'BEGIN {exit !(t / hz / 4 < 0.01)}' ||
    fail "threads other than the window's use $(awk -v t=$((b - a)) -v hz="$hz" 'BEGIN {printf "%.1f%%", 100 * t / hz / 4}') of a core"
echo "the window's other threads: $((b - a)) ticks in 4 s"
# The seconds of full speed: the lines quorl writes from now on.
skip=$(grep -c 'frames/s' "$work/err" || true)
stats() { grep 'frames/s' "$work/err" | tail -n +$((skip + 1)); }
waitstats() {
    for _ in $(seq 100); do
        [ "$(stats | wc -l)" -ge 5 ] && break
        sleep 0.1
    done
}

# Compares the window's speed with quorl-headless's, run right after it; sets
# verdict (empty when both goals are met).
measure() {
    waitstats
    echo "title: $(title)"
    key q
    cleanexit q
    stats | sed 's/^/window: /'
    # The first second may hold the change of speed; the next four count.
    read -r wcps fps minfps < <(stats | sed -n 2,5p |
        awk '{c += $2; f += $4; if (min == "" || $4 < min) min = $4} END {printf "%.0f %.1f %.1f\n", c / NR, f / NR, min}')
    "$headless" --clock "$clock" --keys "ENTER wait:3000000" --quiet >/dev/null 2>"$work/headless.err"
    hcps=$(awk '/cycles\/s/ {print $(NF - 1)}' "$work/headless.err")
    echo "windowed: $wcps cycles/s, $fps frames/s (slowest second $minfps); quorl-headless: $hcps cycles/s"
    verdict=
    awk -v w="$wcps" -v h="$hcps" 'BEGIN {exit !(2 * w >= h)}' || verdict="the window runs $wcps cycles/s, under half of $hcps"
    awk -v f="$fps" 'BEGIN {exit !(f >= 50)}' || verdict="the window presents $fps frames a second"
}

# Speed is measured on a machine that may be busy with something else for a
# moment: the goals must be met in one of three tries.
measure
for try in 2 3; do
    [ -z "$verdict" ] && break
    echo "try $try: $verdict"
    clock=$(date +%s)
    startquorl
    waittitle '^QUORL$'
    skip=0
    key period
    waittitle 'M cycles/s$|k cycles/s$'
    measure
done
[ -z "$verdict" ] || fail "$verdict"
echo PASS
