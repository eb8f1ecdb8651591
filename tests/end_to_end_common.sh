# What the end-to-end scripts share, sourced after they set workdir and define
# fail.
#
# start_virtual_display SCREEN [XVFB OPTION ...] starts Xvfb on a free display
# number with one screen of SCREEN (800x600x24, say), exports DISPLAY and keeps the
# server's pid in xvfb_pid, for the script's cleanup to end it.
start_virtual_display() {
    xvfb_screen=$1
    shift
    : >"$workdir/display"
    Xvfb -displayfd 3 -screen 0 "$xvfb_screen" -nolisten tcp "$@" 3>"$workdir/display" 2>"$workdir/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$workdir/display" ] && break; sleep 0.1; done
    [ -s "$workdir/display" ] || fail "Xvfb did not start"
    DISPLAY=:$(cat "$workdir/display")
    export DISPLAY
}

# wait_for_window PATTERN SECONDS sets window to the first window whose name
# matches PATTERN (an xdotool regular expression) within SECONDS; false and an
# empty window when none came.
wait_for_window() {
    window=
    for _ in $(seq $(($2 * 50))); do
        window=$(xdotool search --name "$1" 2>/dev/null | head -n 1)
        [ -n "$window" ] && return 0
        sleep 0.02
    done
    return 1
}

# wait_for_exit PID sets status to the exit status of PID, a child of this shell,
# once it has ended, within 10 s; false, status empty, while it still runs.
wait_for_exit() {
    status=
    for _ in $(seq 100); do
        if ! kill -0 "$1" 2>/dev/null; then
            wait "$1"
            status=$?
            return 0
        fi
        sleep 0.1
    done
    return 1
}
