#!/usr/bin/env bash
# The real window under a virtual X server: the title page, ENTER, the
# colonies, q; the window's own keys; typing a file name; the signals; no
# display at all, and the reason said in plain words.
# Usage: window.sh QUORL QUORL-HEADLESS SOURCEDIR
set -euo pipefail
quorl=$(realpath "$1")
headless=$(realpath "$2")
here=$3/tests/e2e
for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/deps test installs it)"; exit 1; }
done
work=$(mktemp -d)
source "$here/lib.sh"
trap 'stopx; rm -rf "$work"' EXIT
startx

echo "== title page, ENTER, the colonies, q"
startquorl
waittitle '^QUORL$'
size=$(xwininfo -id "$wid" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[[ "$size" =~ ^(640x480|1280x960)$ ]] || fail "window is $size"
key Return
waittitle 'cycles/s$'
sleep 1
shown=$(colours)
# The colonies are only drawn once the simulation is built in: the headless
# program's screen after the same start says whether to expect colours.
"$headless" --clock 1000 --keys "ENTER wait:300 q" --screen "$work/headless.png" >/dev/null 2>&1
expected=$(convert "$work/headless.png" -format %k info:)
if [ "$expected" -gt 1 ]; then
    [ "$shown" -gt 2 ] || fail "the graphics screen shows $shown colours, no colonies"
    echo "colonies shown: $shown colours"
else
    echo "the simulation draws nothing yet; colour check skipped ($shown colours shown)"
fi
key q
cleanexit "q"

echo "== Alt+Enter and F11 change the window, not the program"
startquorl
waittitle '^QUORL$'
key alt+Return
sleep 0.5
key F11
sleep 0.5
key alt+KP_Enter
sleep 1
[ "$(title)" = QUORL ] || fail "a full-screen key reached the title page: title '$(title)'"
key Return
waittitle 'cycles/s$'
key Escape
cleanexit "ESC"

echo "== typing a file name: text input, Shift and BACKSPACE"
startquorl
key Return
waittitle 'cycles/s$'
key w
waittitle '^QUORL$'
sleep 0.3
xdotool type --window "$wid" --delay 30 "My_sx" 2>/dev/null
key BackSpace
xdotool type --window "$wid" --delay 30 "et.prm" 2>/dev/null
key Return
waittitle 'cycles/s$'
key q
cleanexit "q after saving"
[ -f "$work/run/My_set.prm" ] || fail "typed name not saved as My_set.prm: $(ls "$work/run")"

echo "== SIGTERM on the title page"
startquorl
waittitle '^QUORL$'
kill -TERM "$pid"
cleanexit "SIGTERM"

echo "== SIGINT while the colonies run"
startquorl
key Return
waittitle 'cycles/s$'
kill -INT "$pid"
cleanexit "SIGINT"

echo "== no display: no graphics hardware, and why in plain words"
# What is set, and what quorl says on standard error. Left to choose, SDL
# would take a driver that shows nothing.
while IFS='|' read -r setting why; do
    status=0
    # shellcheck disable=SC2086
    (cd "$work/run" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER $setting timeout 10 "$quorl" \
        >"$work/out" 2>"$work/err") || status=$?
    [ "$status" -eq 1 ] || fail "exit status $status with ${setting:-nothing set}"
    [ "$(cat "$work/out")" = "No graphics hardware detected." ] || fail "with ${setting:-nothing set}"
    [ "$(cat "$work/err")" = "quorl: no display: $why" ] || fail "with ${setting:-nothing set}, the reason given"
    echo "${setting:-nothing set}: $(cat "$work/err")"
done <<'EOF'
|neither DISPLAY nor WAYLAND_DISPLAY is set
SDL_VIDEODRIVER=x11|DISPLAY is not set
SDL_VIDEODRIVER=x11 DISPLAY=:9999|the X display :9999 cannot be opened
DISPLAY=:9999|the X display :9999 cannot be opened
EOF

echo "PASS"
