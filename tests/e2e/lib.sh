# Helpers for driving quorl in a virtual X server. Source after setting
# quorl (the program) and work (an empty directory, the program's current
# directory).

# Background jobs keep the default SIGINT, as a program started from a
# terminal has it.
set -m

startx() {
    Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfbpid=$!
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    [ -s "$work/display" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    export DISPLAY=":$(cat "$work/display")"
    unset WAYLAND_DISPLAY
    export SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
}

stopx() {
    [ -n "${pid:-}" ] && kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
    [ -n "${xvfbpid:-}" ] && kill "$xvfbpid" 2>/dev/null
    wait 2>/dev/null || true
}

# Starts quorl; sets pid and wid (its window).
startquorl() {
    (cd "$work" && exec "$quorl" >"$work/out" 2>"$work/err") &
    pid=$!
    wid=$(timeout 10 xdotool search --sync --name '^QUORL' 2>/dev/null | head -1) || true
    [ -n "$wid" ] || fail "no window appeared"
}

fail() {
    echo "FAIL: $*"
    [ -f "$work/out" ] && { echo "--- stdout"; cat "$work/out"; }
    [ -f "$work/err" ] && { echo "--- stderr"; cat "$work/err"; }
    exit 1
}

title() { xdotool getwindowname "$wid" 2>/dev/null || true; }

# Waits up to 10 s for the title to match a pattern.
waittitle() {
    for _ in $(seq 100); do
        [[ "$(title)" =~ $1 ]] && return 0
        sleep 0.1
    done
    fail "title is '$(title)', expected /$1/"
}

key() { xdotool key --window "$wid" "$@" 2>/dev/null || true; }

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
