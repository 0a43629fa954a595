#!/usr/bin/env bash
# The examples of quorl-headless in the README and in docs/HEADLESS.md, run as
# they stand (with this build's program), produce what the pages say they do;
# and every relative link of the README and of docs/ leads to a file, and to a
# heading of it where the link names one.
# Usage: readme.sh PATH-TO-quorl-headless SOURCE-DIR
set -uo pipefail
bin=$(realpath "$1")
src=$(realpath "$2")
. "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
cd "$tmp" || exit 1

# The sh blocks of a page, a command a line (continuations joined).
commands() {
  awk '/^```sh/ { block = 1; next } /^```/ { block = 0 }
       block { if (sub(/\\$/, "")) { line = line $0; next } print line $0; line = "" }' "$1"
}
# Runs each command of standard input in the current folder; the film needs ffmpeg.
runall() {
  while IFS= read -r command; do
    case $command in
    ffmpeg*) command -v ffmpeg >/dev/null || continue ;;
    esac
    command=${command//build\/ci\/quorl-headless/\"$bin\"}
    command=${command//scripts\/plot-scores/\"$src\/scripts\/plot-scores\"}
    bash -c "$command" >out 2>err || fail "status $? of: $command: $(tail -n 3 err)"
  done
}

# The README's own examples (not its set-up commands), from the top of a tree
# that has the examples.
mkdir front && ln -s "$src/data" front/data
commands "$src/README.md" | grep 'build/ci/quorl-headless' >front/commands
[ "$(wc -l <front/commands)" -ge 2 ] || fail "the README's examples were not found: $(cat front/commands)"
(cd front && runall <commands)

commands "$src/docs/HEADLESS.md" >commands
[ "$(grep -c 'build/ci/quorl-headless' commands)" -ge 3 ] || fail "the examples of docs/HEADLESS.md were not found: $(cat commands)"
runall <commands

# A picture of a screen full of colonies, not a nearly empty one (that
# compresses to under 2 KB).
busy() {
  [ "$(head -c 8 "$1" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || { fail "$1 is no PNG"; return; }
  [ "$(stat -c %s "$1")" -gt 4000 ] || fail "$1 shows a nearly empty screen ($(stat -c %s "$1") bytes)"
}
[ "$(grep -c '^ Colony [0-9] $' front/evolved-shmoo.wld)" -eq 6 ] || fail "front/evolved-shmoo.wld does not hold six colonies"
busy front/run.png
[ "$(wc -w <experiment.prm)" -eq 38 ] || fail "experiment.prm holds $(wc -w <experiment.prm) numbers"
[ "$(ls frames | wc -l)" -eq 200 ] || fail "$(ls frames | wc -l) frames, wanted one every 5000 of a million cycles"
busy frames/frame00200.png
[ "$(grep -c '^ Colony [0-9] $' evolved.wld)" -eq 6 ] || fail "evolved.wld does not hold six colonies"
[ "$(tail -n 1 evolved.csv | cut -d, -f1)" -eq 976 ] || fail "evolved.csv: the last breeding is $(tail -n 1 evolved.csv)"
[ -f run.png ] || fail "no run.png"
command -v gnuplot >/dev/null && { [ -f evolved-scores.png ] || fail "no evolved-scores.png"; }
# Every picture the examples leave is worth looking at.
for png in *.png; do busy "$png"; done

# The links. A heading's anchor is made as GitHub makes it: lower case,
# punctuation but - and _ dropped, each space a hyphen, and -1, -2, ... after
# a repeated one. Code (fenced or inline) holds no links.
pages=("$src/README.md" "$src"/docs/*.md "$src"/docs/man/*.md)
LC_ALL=C awk '
  FNR == 1 { fence = 0; delete seen }
  /^```/ { fence = !fence; next }
  fence { next }
  /^#+ / {
    t = $0; sub(/^#+ +/, "", t); sub(/ +$/, "", t); t = tolower(t)
    gsub(/-/, "\001", t); gsub(/_/, "\002", t); gsub(/[[:punct:]]/, "", t)
    gsub(/\001/, "-", t); gsub(/\002/, "_", t); gsub(/ /, "-", t)
    n = seen[t]++
    print "H\t" FILENAME "\t" (n ? t "-" n : t)
  }
  {
    line = $0; gsub(/`[^`]*`/, "", line)
    while (match(line, /\]\([^)]*\)/)) {
      print "L\t" FILENAME "\t" substr(line, RSTART + 2, RLENGTH - 3)
      line = substr(line, RSTART + RLENGTH)
    }
  }' "${pages[@]}" >links
grep -q $'^H\t.*/docs/HEADLESS.md\tthe-script$' links || fail "the anchors were not read: $(grep -m 3 '^H' links)"
[ "$(grep -c '^L' links)" -ge 40 ] || fail "the links were not read: $(grep -c '^L' links) found"
while IFS=$'\t' read -r kind page target; do
  [ "$kind" = L ] || continue
  case $target in [a-z]*:*) continue ;; esac
  path=${target%%#*}
  anchor=
  [ "$path" != "$target" ] && anchor=${target#*#}
  file=$page
  [ -n "$path" ] && file=$(dirname "$page")/$path
  where=${page#"$src"/}
  if [ ! -e "$file" ]; then
    fail "$where: the link $target leads to no file"
  elif [ -n "$anchor" ] && ! grep -qxF "H	$(realpath -m "$file")	$anchor" links; then
    fail "$where: the link $target leads to no heading of $(basename "$file")"
  fi
done <links

[ $failures -eq 0 ] && echo "all passed"
exit $((failures > 0))
