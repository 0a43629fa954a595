# Helpers for driving quorl in a virtual X server. A test sources this and
# calls e2eargs with its own arguments; it then has quorl (the program),
# headless (quorl-headless), tool (quorl-e2e, the screen reader) and work (an
# empty directory, removed at exit). screensize chooses the virtual screen.

# The arguments every test takes: QUORL QUORL-HEADLESS SOURCEDIR QUORL-E2E.
e2eargs() {
    quorl=$(realpath "$1")
    headless=$(realpath "$2")
    tool=$(realpath "$4")
    work=$(mktemp -d)
    trap 'stopx; rm -rf "$work"' EXIT
}

# Background jobs keep the default SIGINT, as a program started from a
# terminal has it.
set -m

startx() {
    # -noreset: by default the server resets when its last client leaves and
    # refuses connections meanwhile; on a busy machine the program's first
    # connection, right after xdpyinfo's, would then find no display.
    Xvfb -displayfd 3 -screen 0 "${screensize:-1600x1200}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
    xvfbpid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    export DISPLAY=":$(cat "$work/display")"
    unset WAYLAND_DISPLAY
    # The number comes when the server listens; wait until it also answers,
    # so the program's first connection cannot find it not yet there.
    for _ in $(seq 100); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.05
    done
    xdpyinfo >/dev/null 2>&1 || { echo "Xvfb does not answer on $DISPLAY"; cat "$work/xvfb.log"; exit 1; }
    export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
    # quorl's current directory: it holds only what the program writes.
    mkdir -p "$work/run"
    # A desktop's window manager does full screen; a small one stands in
    # where a test needs it (wm=1). The server has only its built-in font.
    if [ -n "${wm:-}" ]; then
        evilwm -fn fixed >/dev/null 2>"$work/wm.log" &
        wmpid=$!
        for _ in $(seq 100); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
            sleep 0.05
        done
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || fail "the window manager did not start"
    fi
}

stopx() {
    [ -n "${pid:-}" ] && kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
    [ -n "${wmpid:-}" ] && kill "$wmpid" 2>/dev/null
    [ -n "${xvfbpid:-}" ] && kill "$xvfbpid" 2>/dev/null
    wait 2>/dev/null || true
}

nowms() { date +%s%3N; }

# Starts quorl; sets pid, wid (its window, once shown) and startms.
startquorl() {
    startms=$(nowms)
    (cd "$work/run" && exec "$quorl" >"$work/out" 2>"$work/err") &
    pid=$!
    wid=
    for _ in $(seq 500); do
        wid=$(xdotool search --onlyvisible --pid "$pid" --name '^QUORL' 2>/dev/null | head -1) || true
        [ -n "$wid" ] && break
        kill -0 "$pid" 2>/dev/null || fail "quorl ended before its window appeared"
        sleep 0.02
    done
    [ -n "$wid" ] || fail "no window appeared"
}

fail() {
    echo "FAIL: $*"
    [ -f "$work/out" ] && { echo "--- stdout"; cat "$work/out"; }
    [ -f "$work/err" ] && { echo "--- stderr"; cat "$work/err"; }
    exit 1
}

title() { xdotool getwindowname "$wid" 2>/dev/null || true; }

# The window's size, like 1280x960.
windowsize() { xwininfo -id "$wid" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }

# Waits up to 10 s for the window to have a size.
waitsize() {
    for _ in $(seq 100); do
        [ "$(windowsize)" = "$1" ] && return 0
        sleep 0.1
    done
    fail "the window is $(windowsize), expected $1"
}

# Waits up to 10 s for the title to match a pattern.
waittitle() {
    for _ in $(seq 100); do
        [[ "$(title)" =~ $1 ]] && return 0
        sleep 0.1
    done
    fail "title is '$(title)', expected /$1/"
}

# Keys go through the server's test extension to the focused window, press
# and release alike. (Given a window, xdotool presses that way while the
# window has the focus but releases by sending to the window once it has
# lost it: a key that closes the window would stay down in the server, and
# its next press would never arrive.)
key() {
    xdotool windowfocus "$wid" 2>/dev/null || true
    xdotool key "$@" 2>/dev/null || true
}

# Waits for quorl to end; sets status.
waitexit() {
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "quorl did not end"
    status=0
    wait "$pid" || status=$?
    pid=
}

# Checks a clean exit: status 0 and the exit screen on standard output.
cleanexit() {
    waitexit
    [ "$status" -eq 0 ] || fail "$1: exit status $status"
    grep -q "^Thank you for watching the QUORL colonies evolve.$" "$work/out" || fail "$1: no exit screen"
}

# Number of distinct colours in a screenshot of the window.
colours() {
    import -window "$wid" "$work/shot.png" 2>/dev/null || fail "no screenshot"
    convert "$work/shot.png" -format %k info:
}

# The text the window shows, read back from its pixels.
screentext() { "$tool" text "$wid"; }

# Snapshot N (from 1) of a quorl-headless --text file, without its form feed.
snapshot() {
    awk -v n="$1" '$0 == "\f" {k++; next} k == n - 1' "$2"
}

# Waits up to 10 s for the window to show the text in a file.
waittext() {
    for _ in $(seq 100); do
        screentext >"$work/shown.txt"
        cmp -s "$work/shown.txt" "$1" && return 0
        sleep 0.1
    done
    diff "$1" "$work/shown.txt" || true
    fail "the window does not show $(basename "$1") (diff above: expected, shown)"
}

# Pixels of an RGB colour (like 555555) in the window now, or in a part of
# it (like 1280x898+0+62).
countcolour() {
    import -window "$wid" "$work/count.png" 2>/dev/null || fail "no screenshot"
    convert "$work/count.png" -crop "${2:-100%}" +repage -fill black +opaque "#$1" -fill white -opaque "#$1" -format '%[fx:round(mean*w*h)]' info:
}
