#!/usr/bin/env bash
# Both programs' command lines from outside: --help, --version, option forms,
# a file to open at start, the refusals and their statuses; and the two
# set-up scripts' own arguments.
# Usage: commandline.sh PATH-TO-quorl-headless SOURCE-DIR [PATH-TO-quorl]
set -uo pipefail
headless=$1
src=$2
window=${3:-}
. "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
cd "$tmp" || exit 1

programs=("$headless")
[ -n "$window" ] && programs+=("$window")
# The window program must never reach the display here: without one it
# would say so on standard output, which every case below checks is empty
# when it should be.
unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER

echo '2 -1 3 -5 0 1 300 5 4 8 2047 0 4 7 7 7 7 7 7 4321 0 0 0 1 2 200 250 60 40 450 350 50 50 0 0 0 0 0 ' >good.prm
echo '2 -1 3 -5 0 1 300 5 4 8 2047 0 4 7 7 7 7 7 7 4321 0 0 0 1 2 200 250 60 40 450 350 50 50 0 0 0 0 ' >short.prm
echo '2 -1 3 -5 0 1 300 5 4 8 2047 0 4 7 7 7 7 7 7 4321 0 0 0 1 2 200 250 60 40 450 350 50 50 0 0 0 0 0 ' >-dash.prm
# A world file cut after its first colony line: told a world by content, and
# refused by the world file's reader.
printf '0 2 -1 3 -5 0 1 300 5 4 8 2047 0 4 7 7 7 7 7 7 12 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 \n Colony 0 \n' >cut.wld

for bin in "${programs[@]}"; do
  name=${bin##*/}
  # --help: the usage, then every option on a line of its own, on stdout.
  "$bin" --help >out 2>err
  rc=$?
  [ $rc -eq 0 ] || fail "$name --help: status $rc"
  [ -s err ] && fail "$name --help wrote to stderr: $(cat err)"
  head -n 1 out | grep -q "^usage: $name " || fail "$name --help: no usage first: $(head -n 2 out)"
  for opt in --help --version --start FILE; do
    grep -Eq "^  $opt( |$)" out || fail "$name --help lists no $opt"
  done
  awk 'length > 79 { exit 1 }' out || fail "$name --help has lines over 79 characters"

  "$bin" --version >out 2>err
  rc=$?
  [ $rc -eq 0 ] || fail "$name --version: status $rc"
  grep -Eqx "$name [0-9]+\.[0-9]+(\.[0-9]+)?" out || fail "$name --version: $(cat out)"
  grep -q 'MIT licence' out || fail "$name --version names no licence: $(cat out)"
  sed -n 2p out | grep -Eqx 'commit [A-Za-z0-9._+/-]+, build [A-Za-z0-9._+/-]+' ||
    fail "$name --version gives no commit and build type: $(cat out)"

  # Refusals: a message and the usage on stderr, nothing on stdout.
  while IFS='|' read -r status args message; do
    [ -z "$status" ] && continue
    eval "set -- $args"
    "$bin" "$@" >out 2>err
    rc=$?
    [ $rc -eq "$status" ] || fail "$name $args: status $rc, wanted $status"
    [ -s out ] && fail "$name $args: wrote to stdout (a window was tried?): $(head -c 300 out)"
    grep -qF -- "$name: $message" err || fail "$name $args: no '$message' in: $(cat err)"
    if [ "$status" -eq 2 ]; then
      grep -q "^usage: $name" err || fail "$name $args: no usage on stderr"
    else
      grep -q "^usage:" err && fail "$name $args: usage for a file that cannot be loaded"
    fi
  done <<'CASES'
2|--bogus|unknown option --bogus
2|-x|unknown option -x
2|--bogus --help|unknown option --bogus
2|good.prm short.prm|only one file can be opened at start, not also short.prm
2|-- good.prm -x|only one file can be opened at start, not also -x
1|nosuch.prm|Can't find file nosuch.prm.
1|short.prm|short.prm
1|.|Can't read .: it is not a plain file.
1|cut.wld|cut.wld: the file ends after number 40 (colony 0, colony line), where "Ant" should follow.
1|--set seed=5 nosuch.prm|Can't find file nosuch.prm.
1|--set seed=5 --set traillength=100 nosuch.prm|Can't find file nosuch.prm.
1|--params good.prm nosuch.prm|Can't find file nosuch.prm.
CASES

  # An option given as --name= has no value: refused with what it needs,
  # never filled with the argument after it (here --start, which would
  # otherwise become a file of that name, a script or a setting).
  opts='--params=|--params needs a file name
--set=|--set needs NAME=VALUE'
  [ "$bin" = "$headless" ] && opts+='
--adapter=|--adapter needs a value
--clock=|--clock needs whole seconds
--keys=|--keys needs a script
--cycles=|--cycles needs a whole number of at least 1
--text=|--text needs a file name
--screen=|--screen needs a file name
--scores=|--scores needs a file name
--frames=|--frames needs a directory
--every=|--every needs a whole number of cycles, at least 1
--world=|--world needs a file name
--at=|--at needs CYCLE:KEYS or CYCLE:set:NAME=VALUE,...'
  while IFS='|' read -r opt message; do
    rm -f -- --start --start.json
    "$bin" "$opt" --start >out 2>err
    rc=$?
    [ $rc -eq 2 ] || fail "$name $opt --start: status $rc, wanted 2"
    [ -s out ] && fail "$name $opt --start: wrote to stdout: $(head -c 300 out)"
    grep -qxF -- "$name: $message" err || fail "$name $opt --start: no '$message' in: $(cat err)"
    grep -q "^usage: $name" err || fail "$name $opt --start: no usage on stderr"
    [ -e --start ] && fail "$name $opt --start: made a file named --start"
    # The same after a value given in full, where the last one would count,
    # and for an empty value given apart.
    for args in "${opt}x $opt" "${opt%=} ''"; do
      eval "set -- $args"
      "$bin" "$@" >out 2>err
      rc=$?
      [ $rc -eq 2 ] && grep -qxF -- "$name: $message" err || fail "$name $args: status $rc: $(cat err)"
    done
  done <<<"$opts"
done

# quorl-sweep's version is the one the programs print, with its own name, and
# its --help lists it.
sweep=$(dirname "$headless")/quorl-sweep
for arg in --version version; do
  "$sweep" $arg >out 2>err
  rc=$?
  [ $rc -eq 0 ] && [ ! -s err ] || fail "quorl-sweep $arg: status $rc: $(cat err)"
  cmp -s out <("$headless" --version | sed '1s/^quorl-headless /quorl-sweep /') ||
    fail "quorl-sweep $arg differs from quorl-headless --version: $(cat out)"
done
"$sweep" --help | grep -q '^  quorl-sweep --help | --version ' || fail "quorl-sweep --help does not list --version"

# A repeatable option takes one value each time: the argument after it is
# the file to open, or the next operand.
"$headless" --at 5:s nosuch.prm >out 2>err
rc=$?
[ $rc -eq 1 ] && grep -qxF "quorl-headless: Can't find file nosuch.prm." err || fail "--at 5:s nosuch.prm: status $rc: $(cat err)"
"$sweep" run --only x nosuch.toml out >out 2>err
rc=$?
[ $rc -eq 2 ] && grep -q '^nosuch.toml: cannot read the experiment file' err ||
  fail "quorl-sweep run --only x nosuch.toml out: status $rc: $(cat err)"

# The headless options in both forms, the last of a repeated one winning,
# and -- before a file whose name looks like an option.
"$headless" --clock=7 --cycles 5 --cycles=20 --keys="ENTER wait:1000" --quiet >out 2>err
rc=$?
[ $rc -eq 0 ] || fail "--opt=value: status $rc: $(cat err)"
grep -q '^quorl-headless: 20 cycles in' err || fail "--cycles=20 after --cycles 5: $(cat err)"
"$headless" --clock 7 --keys 'ENTER W type:dash.wld' -- -dash.prm >out 2>err
rc=$?
[ $rc -eq 0 ] || fail "-- -dash.prm: status $rc: $(cat err)"
cmp -s <(head -n 1 dash.wld | cut -d' ' -f2-39) <(cut -d' ' -f1-38 good.prm) || fail "-- -dash.prm was not loaded"

# A file on the command line is read as r or R at the title page reads it:
# the same world after the same cycles. The kind is told by content, so a
# world file named .prm loads as a world.
"$headless" --clock 9 --keys 'r type:good.prm wait:500 W type:byprompt.wld' >/dev/null 2>&1
"$headless" --clock 9 --keys 'ENTER wait:500 W type:byarg.wld' good.prm >/dev/null 2>&1
[ -s byprompt.wld ] && [ -s byarg.wld ] || fail "no world written after a parameter file"
cmp -s byprompt.wld byarg.wld || fail "a parameter file on the command line differs from r at the title page"
cp byarg.wld world-named.prm
"$headless" --clock 3 --keys 'R type:byarg.wld wait:300 W type:r2.wld' >/dev/null 2>&1
"$headless" --clock 3 --keys 'ENTER wait:300 W type:a2.wld' world-named.prm >/dev/null 2>&1
cmp -s r2.wld a2.wld || fail "a world file named .prm differs from R at the title page"
[ -s r2.wld ] && [ -s a2.wld ] || fail "no world was written after loading one"

# The title page is shown first, unless --start.
"$headless" --clock 1 --keys 'ENTER wait:10' --text title.txt good.prm >/dev/null 2>&1
grep -q 'Press ENTER to begin' title.txt || fail "no title page with a file"
"$headless" --clock 1 --keys 'wait:10 W type:started.wld' --text started.txt --start good.prm >/dev/null 2>&1
grep -q 'Press ENTER to begin' started.txt && fail "--start still shows the title page"
cmp -s <(head -n 1 started.wld | cut -d' ' -f2-39) <(cut -d' ' -f1-38 good.prm) || fail "--start good.prm: not loaded"

# The set-up scripts answer --help and refuse what they do not know (their
# real work, installing and building, is not run here).
for script in deps play; do
  "$src/scripts/$script" --help >out 2>err
  rc=$?
  [ $rc -eq 0 ] && grep -q "^usage: scripts/$script" out || fail "scripts/$script --help: status $rc: $(cat out err)"
  "$src/scripts/$script" --bogus >out 2>err
  rc=$?
  [ $rc -eq 2 ] && grep -q "unknown argument --bogus" err || fail "scripts/$script --bogus: status $rc: $(cat err)"
done

[ $failures -eq 0 ] && echo "all passed"
exit $((failures > 0))
