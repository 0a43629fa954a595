#!/usr/bin/env bash
# Keys as a user types them: "y" opens the panel with the default values,
# Shift+A three times raises the prey value to 5, Shift+1 ("!") changes the
# first colony's breeding method, ENTER goes back to the colonies, "k" lays
# out the maze and "q" quits with the exit screen. Each text screen must read
# as quorl-headless shows it after the same keys.
# Usage: keys.sh QUORL QUORL-HEADLESS SOURCEDIR QUORL-E2E
set -euo pipefail
source "$3/tests/e2e/lib.sh"
e2eargs "$@"
startx

"$headless" --keys "y A A A ! ENTER k q" --text "$work/headless.txt" >"$work/headless.out" 2>/dev/null
for n in 1 2 3 4 5 6; do snapshot "$n" "$work/headless.txt" >"$work/screen$n.txt"; done
grep -q 'Preyvalue is 2\.' "$work/screen2.txt" || fail "quorl-headless's panel does not show the default prey value"
grep -q 'Preyvalue is 5\.' "$work/screen5.txt" || fail "quorl-headless's panel does not show prey value 5"
cmp -s "$work/screen5.txt" "$work/screen6.txt" && fail "'!' changes nothing in quorl-headless's panel"

startquorl
waittext "$work/screen1.txt"
key y
waittext "$work/screen2.txt"
echo "y: the panel with the default values"
for n in 3 4 5; do
    key shift+a
    waittext "$work/screen$n.txt"
done
echo "Shift+A three times: $(grep -o 'Preyvalue is [0-9]*' "$work/shown.txt")"
key shift+1
waittext "$work/screen6.txt"
echo "Shift+1: $(grep 'Colony number 1 ants evolve' "$work/shown.txt")"
key Return
waittitle 'cycles/s$'
# Below the score band (the text there is grey too), at twice 640x480.
playfield=1280x898+0+62
[ "$(countcolour 555555 "$playfield")" = 0 ] || fail "wall colour before the maze"
key k
for _ in $(seq 50); do
    walls=$(countcolour 555555 "$playfield")
    [ "$walls" -gt 1000 ] && break
    sleep 0.1
done
[ "$walls" -gt 1000 ] || fail "k drew no maze: $walls pixels of the wall colour"
echo "k: the maze, $walls wall pixels"
key q
cleanexit q
cmp -s "$work/headless.out" "$work/out" || fail "the exit screen differs from quorl-headless's"
echo PASS
