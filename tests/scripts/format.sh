#!/usr/bin/env bash
# The C++ sources as clang-format writes them, by the tree's .clang-format:
# every file that differs is named, with the first of its differences.
# Usage: format.sh PATH-TO-quorl-headless SOURCE-DIR
set -uo pipefail
cd "$2" || exit 1
command -v clang-format >/dev/null || { echo "SKIP: clang-format is not installed; scripts/deps test installs it"; exit 77; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' \) -print)
fi
bad=0
for f in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    bad=$((bad + 1))
    echo "not formatted: $f (clang-format -i $f)"
    clang-format "$f" | diff "$f" - | head -8
  fi
done
[ "$bad" = 0 ] || { echo "FAIL: $bad files are not as clang-format writes them"; exit 1; }
echo "ok: ${#files[@]} files as clang-format writes them"
