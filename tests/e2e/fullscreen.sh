#!/usr/bin/env bash
# Full screen and resizing: F11 and Alt+Enter toggle desktop full screen, and
# at every window size the paused picture is the same 640x480 picture, 4:3,
# centred on black, each pixel a solid square at whole scales.
# Usage: fullscreen.sh QUORL QUORL-HEADLESS SOURCEDIR QUORL-E2E
set -euo pipefail
source "$3/tests/e2e/lib.sh"
e2eargs "$@"
screensize=1920x1080  # wider than 4:3, so full screen has bars at the sides
wm=1
startx

# Checks the picture at the window's present size against the first one.
# A resized window shows its old content until the program draws again, so
# this waits up to 5 s for the new picture.
samepicture() {
    for _ in $(seq 50); do
        if "$tool" picture "$wid" "$work/picture.ppm" >"$work/why" 2>&1; then
            [ -f "$work/first.ppm" ] || cp "$work/picture.ppm" "$work/first.ppm"
            if cmp -s "$work/first.ppm" "$work/picture.ppm"; then
                echo "$1: $(windowsize), picture sharp and unchanged"
                return 0
            fi
            echo "the picture differs from the first one" >"$work/why"
        fi
        sleep 0.1
    done
    fail "$1: $(cat "$work/why")"
}

startquorl
waittitle '^QUORL$'
key Return
waittitle 'cycles/s$'
key space
waittitle 'paused'
samepicture "window"
for toggle in F11 alt+Return; do
    key "$toggle"
    waitsize 1920x1080
    samepicture "$toggle: full screen"
    key "$toggle"
    waitsize 1280x960
    samepicture "$toggle: back in the window"
done
# The screen reader needs the whole window on the screen.
xdotool windowmove "$wid" 0 0
for size in 800x600 1000x1000 1800x700 700x1040; do
    xdotool windowsize "$wid" "${size%x*}" "${size#*x}"
    waitsize "$size"
    samepicture "resized"
done
# Below 640x480 the picture shrinks; it still keeps 4:3 on black.
xdotool windowsize "$wid" 500 300
waitsize 500x300
# The program draws the new size a moment after the window has it.
for _ in $(seq 50); do
    "$tool" picture "$wid" "$work/small.ppm" >/dev/null 2>&1 && break
    sleep 0.1
done
"$tool" picture "$wid" "$work/small.ppm" || fail "at 500x300 the picture is not a clean 4:3 letterbox"
[ "$(title)" = "QUORL - paused: the mouse moves the square; ENTER or both mouse buttons go on" ] || fail "title '$(title)': a key reached the program"
key Return
waittitle '^QUORL( - .* cycles/s)?$'
key q
cleanexit q
echo PASS
