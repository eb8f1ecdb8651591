# What the end-to-end scripts share, sourced after they set workdir.
#
# Every wait here has a bound and a name, and none runs past the script's own
# bound, which the script sets with script_bound below its CTest timeout: a stuck
# step fails with its own message, never with a bare CTest timeout. A script says
# which step it is on in `step` ("run 2: no music.mp3, Ctrl+["), which files its
# program writes to in `program_logs` and the program's process in `program_pid`;
# `fail` prints them with the window's title.
step=
program_logs=
program_pid=
window=
script_deadline_ms=
script_bound_s=
# The script's own output, kept on descriptor 7: a step that fails inside a
# command whose output goes to a log (run_bounded ... >log) still says why where
# the test's output is read.
exec 7>&1

now_ms() {
    echo $(($(date +%s%N) / 1000000))
}

# script_bound SECONDS: no wait of the script runs past SECONDS from now.
script_bound() {
    script_bound_s=$1
    script_deadline_ms=$(($(now_ms) + $1 * 1000))
}

# bound_within SECONDS sets bound_s to SECONDS, or to what is left of the script's
# bound when that is less (at least 1), and bound_note to say which.
bound_within() {
    bound_s=$1
    bound_note=
    [ -n "$script_deadline_ms" ] || return 0
    left_s=$(((script_deadline_ms - $(now_ms)) / 1000))
    [ "$left_s" -ge 1 ] || left_s=1
    if [ "$left_s" -lt "$bound_s" ]; then
        bound_s=$left_s
        bound_note=", when the script's bound of $script_bound_s s ran out"
    fi
}

# xdotool, bounded: a request to a stuck X server, or --sync waiting for an event
# that never comes, must not hang the script.
xdo() {
    bound_within 10
    timeout "$bound_s" xdotool "$@"
}

window_title() {
    [ -n "$window" ] && xdo getwindowname "$window" 2>/dev/null
}

fail() {
    {
        echo "FAIL: ${step:+$step: }$*"
        [ -n "$window" ] && echo "  window title: '$(window_title)'"
        [ -n "$program_pid" ] && echo "  process $program_pid (state, run time, processor time):" \
            "$(ps -o stat=,etime=,time= -p "$program_pid" 2>/dev/null || echo 'ended')"
        for log in $program_logs; do
            [ -s "$log" ] && sed "s|^|  $(basename "$log"): |" "$log"
        done
    } >&7
    exit 1
}

# wait_until SECONDS WHAT COMMAND [ARG ...] runs COMMAND every 0.05 s until it
# succeeds; after SECONDS it fails the script, saying it waited that long for WHAT.
wait_until() {
    bound_within "$1"
    wait_bound_s=$bound_s
    wait_note="$2$bound_note"
    shift 2
    deadline=$(($(now_ms) + wait_bound_s * 1000))
    until "$@"; do
        [ "$(now_ms)" -lt "$deadline" ] || fail "waited $wait_bound_s s for $wait_note"
        sleep 0.05
    done
}

# run_bounded SECONDS WHAT COMMAND [ARG ...] runs COMMAND (a program: env -C DIR
# runs it elsewhere), killed after SECONDS, which fails the script naming WHAT;
# otherwise it returns COMMAND's exit status, also kept in status.
run_bounded() {
    bound_within "$1"
    what=$2
    shift 2
    timeout -k 5 "$bound_s" "$@"
    status=$?
    [ "$status" -ne 124 ] && [ "$status" -ne 137 ] || fail "$what took over $bound_s s$bound_note"
    return "$status"
}

# start_virtual_display SCREEN [XVFB OPTION ...] starts Xvfb on a free display
# number with one screen of SCREEN (800x600x24, say), exports DISPLAY and keeps the
# server's pid in xvfb_pid, for stop_virtual_display to end it (first the one it
# started before, if any). By default Xvfb resets itself when its last client
# closes, and a client connecting during the reset is refused: the check below is
# such a last client, so a script that starts its program right after passes
# -noreset (the wine test, which restarts its desktops, is left as it was).
start_virtual_display() {
    xvfb_screen=$1
    shift
    stop_virtual_display
    : >"$workdir/display"
    Xvfb -displayfd 3 -screen 0 "$xvfb_screen" -nolisten tcp "$@" 3>"$workdir/display" 2>"$workdir/xvfb.log" &
    xvfb_pid=$!
    wait_until 10 "Xvfb to start" test -s "$workdir/display"
    DISPLAY=:$(cat "$workdir/display")
    export DISPLAY
    wait_until 10 "Xvfb on $DISPLAY to answer a client" xdo getdisplaygeometry
}

# stop_virtual_display ends the Xvfb start_virtual_display started and waits for
# it: one still closing while the next script's starts takes its display's sockets
# from under it.
stop_virtual_display() {
    [ -n "${xvfb_pid:-}" ] || return 0
    kill "$xvfb_pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$xvfb_pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
}

# find_window PATTERN sets window to the first window whose name matches PATTERN
# (an xdotool regular expression); false while there is none.
find_window() {
    window=$(xdo search --name "$1" 2>/dev/null | head -n 1)
    [ -n "$window" ]
}

# wait_for_window PATTERN SECONDS sets window to the first window whose name
# matches PATTERN within SECONDS; fails the script when none came, or at once when
# program_pid, the process that should open it, has ended.
wait_for_window() {
    wait_until "$2" "a window titled like '$1'" window_or_program_ended "$1"
    if [ -z "$window" ]; then
        has_exited "$program_pid"
        program_pid=
        fail "the program ended with status $status before a window titled like '$1'"
    fi
}

window_or_program_ended() {
    find_window "$1" || { [ -n "$program_pid" ] && ! kill -0 "$program_pid" 2>/dev/null; }
}

# title_is_frame_count: the show's title has become the number of frames drawn in
# the last second, which it first is one second after the show's first frame.
title_is_frame_count() {
    case "$(window_title)" in
    '' | *[!0-9]*) return 1 ;;
    *) return 0 ;;
    esac
}

# focus_window gives the window the keyboard (--sync, bounded, then without it).
focus_window() {
    bound_within 5
    timeout "$bound_s" xdotool windowfocus --sync "$window" 2>/dev/null || xdo windowfocus "$window" 2>/dev/null
}

# has_exited PID sets status to the exit status of PID, a child of this shell,
# once it has ended; false while it still runs.
has_exited() {
    kill -0 "$1" 2>/dev/null && return 1
    wait "$1"
    status=$?
    return 0
}

# wait_for_exit PID [SECONDS [WHAT]] waits (10 s unless given) for PID, a child
# of this shell, to end and sets status to its exit status; fails the script
# otherwise, naming WHAT (what should have ended it).
wait_for_exit() {
    status=
    wait_until "${2:-10}" "process $1 to end${3:+ after $3}" has_exited "$1"
}
