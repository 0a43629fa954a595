#!/usr/bin/env bash
# Start-up: the window appears within a second and shows the title page, the
# same text that quorl-headless shows, read back from the window's pixels;
# its cursor blinks.
# Usage: startup.sh QUORL QUORL-HEADLESS SOURCEDIR QUORL-E2E
set -euo pipefail
source "$3/tests/e2e/lib.sh"
e2eargs "$@"
startx

"$headless" --keys q --text "$work/headless.txt" >/dev/null 2>&1
snapshot 1 "$work/headless.txt" >"$work/title.txt"
grep -q 'Press ENTER to begin' "$work/title.txt" || fail "quorl-headless showed no title page"

startquorl
shownms=$(($(nowms) - startms))
waittext "$work/title.txt"
readms=$(($(nowms) - startms))
echo "window shown after $shownms ms, title page read back after $readms ms"
[ "$shownms" -le 1000 ] || fail "the window took $shownms ms to appear"
[ "$readms" -le 1000 ] || fail "the title page took $readms ms to show"
size=$(xwininfo -id "$wid" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[ "$size" = 1280x960 ] || fail "on a 1600x1200 screen the window is $size, not twice 640x480"
# The text cursor blinks: the picture changes in its cell alone (an
# underline 8 x 2 pixels at twice the size: 64 window pixels) and comes back
# exactly, whether drawn whole or only where the cursor is.
import -window "$wid" "$work/blink0.png"
differing=()
for n in $(seq 8); do
    sleep 0.15
    import -window "$wid" "$work/blink.png"
    differing+=("$(compare -metric AE "$work/blink0.png" "$work/blink.png" null: 2>&1 || true)")
done
echo "pixels differing from the first picture, every 0.15 s: ${differing[*]}"
for d in "${differing[@]}"; do
    [[ "$d" =~ ^(0|64)$ ]] || fail "the blink changed $d pixels, not the cursor's 64"
done
[[ " ${differing[*]} " =~ " 64 " ]] || fail "the cursor does not blink"
[[ " ${differing[*]} " =~ " 0 " ]] || fail "the cursor's cell does not come back"
key q
cleanexit q
echo PASS
