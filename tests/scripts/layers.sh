#!/usr/bin/env bash
# The layering: every folder includes only folders below it, a backend only
# its own kind, evolution/ (the genetics, over the records) only core/, and
# only platform/ touches SDL or the browser. A check of a
# small tree with one wrong include comes first, so a check that sees nothing
# cannot pass.
# Usage: layers.sh PATH-TO-quorl-headless SOURCE-DIR
set -uo pipefail
src=$2

# Bottom to top. sweep/ runs many headless runs, so the headless backend is
# its own kind.
layers=(core platform display behaviour evolution persist ui program sweep app)

rank() {
  local i
  for i in "${!layers[@]}"; do
    [ "${layers[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}

# Prints one line per wrong include under root; status 1 when there is one.
check() {
  local root=$1 bad=0 file dir top sub inc itop isub r ir
  while IFS= read -r file; do
    dir=${file%/*}
    top=${dir%%/*}
    sub=
    [ "$dir" != "$top" ] && sub=${dir#*/} && sub=${sub%%/*}
    r=$(rank "$top")
    while IFS= read -r inc; do
      case $inc in
      */*) ;;
      *) continue ;;  # a generated header beside the build
      esac
      itop=${inc%%/*}
      isub=${inc#*/}
      [[ $isub == */* ]] && isub=${isub%%/*} || isub=
      ir=$(rank "$itop")
      if [ "$ir" -lt 0 ]; then
        echo "$file: includes $inc from outside the layers"; bad=1
      elif [ "$ir" -gt "$r" ]; then
        echo "$file: includes $inc from a layer above"; bad=1
      elif [ "$top" = evolution ] && [ "$itop" != core ] && [ "$itop" != evolution ]; then
        echo "$file: includes $inc; evolution/ uses only core/"; bad=1
      elif [ -n "$isub" ] && [ "$top" != app ] && [ "$isub" != "$sub" ] &&
        ! { [ "$top" = sweep ] && [ "$isub" = headless ]; }; then
        echo "$file: includes $inc, a backend not its own"; bad=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$root/$file")
    if grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<SDL' "$root/$file" && [ "$dir" != platform/sdl ]; then
      echo "$file: uses SDL outside platform/sdl"; bad=1
    fi
    if grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<emscripten' "$root/$file" && [ "$dir" != platform/web ]; then
      echo "$file: uses the browser outside platform/web"; bad=1
    fi
  done < <(cd "$root" && for l in "${layers[@]}"; do [ -d "$l" ] && find "$l" -name '*.cpp' -o -name '*.h'; done | sort)
  return $bad
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# A tree with one fault of each kind, and the same tree mended.
mkdir -p "$tmp/t/core" "$tmp/t/ui" "$tmp/t/platform/sdl" "$tmp/t/platform/headless" "$tmp/t/program" "$tmp/t/evolution"
printf '#include "ui/keys.h"\n' >"$tmp/t/core/world.cpp"
printf '#include "core/world.h"\n#include "platform/platform.h"\n' >"$tmp/t/ui/keys.cpp"
printf '#include "platform/headless/headless.h"\n' >"$tmp/t/platform/sdl/window.cpp"
printf '#include <SDL.h>\n' >"$tmp/t/program/program.cpp"
printf '#include "evolution/genome.h"\n#include "display/trails.h"\n' >"$tmp/t/evolution/breed.cpp"
out=$(check "$tmp/t")
for want in "core/world.cpp: includes ui/keys.h from a layer above" \
  "platform/sdl/window.cpp: includes platform/headless/headless.h, a backend not its own" \
  "program/program.cpp: uses SDL outside platform/sdl" \
  "evolution/breed.cpp: includes display/trails.h; evolution/ uses only core/"; do
  grep -qxF "$want" <<<"$out" || { echo "FAIL: the check missed: $want"; failures=$((failures + 1)); }
done
grep -q 'ui/keys.cpp' <<<"$out" && { echo "FAIL: a downward include was refused: $out"; failures=$((failures + 1)); }
printf '#include "core/world.h"\n' >"$tmp/t/core/world.cpp"
printf '#include "platform/platform.h"\n' >"$tmp/t/platform/sdl/window.cpp"
printf '#include "ui/keys.h"\n' >"$tmp/t/program/program.cpp"
printf '#include "evolution/genome.h"\n#include "core/world.h"\n' >"$tmp/t/evolution/breed.cpp"
check "$tmp/t" >/dev/null || { echo "FAIL: the mended tree is refused"; failures=$((failures + 1)); }

# The project itself.
if ! check "$src"; then
  echo "FAIL: the sources break the layering (see docs/ARCHITECTURE.md)"
  failures=$((failures + 1))
fi

[ $failures -eq 0 ] && echo "layers: all passed"
exit $((failures > 0))
