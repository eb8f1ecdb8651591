#!/bin/sh
# halvekin-view and the show when their X server goes away, and the viewer under
# keys typed faster than it draws:
#   - the X server killed while the viewer plays (in its own window and in one of
#     another width), while it is paused, and while the show plays: each ends with
#     status 1 and one line saying it lost the display, at once (the viewer used to
#     spin in its swap for good, the show to print Xlib's two lines);
#   - the paused viewer blocks for events rather than polling for them;
#   - End and Home typed in one go leave the viewer paused at 0 ms, as they do
#     typed apart.
#   display_faults_end_to_end.sh VIEW SHOW MUSIC
#
# Every wait is bounded (tests/end_to_end_common.sh), the whole script at 400 s,
# below its CTest timeout.
set -u
view=$(realpath "$1")
show=$(realpath "$2")
music=$(realpath "$3")
workdir=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    stop_virtual_display
    rm -rf "$workdir"
}
trap cleanup EXIT
. "$(dirname "$0")/end_to_end_common.sh"
script_bound 400
program_logs="$workdir/program.out $workdir/program.err"
SDL_AUDIODRIVER=dummy
export SDL_AUDIODRIVER
cp "$music" "$workdir/music.mp3"

# start PATTERN PROGRAM [OPTION ...] starts PROGRAM in the work directory and waits
# for its window titled like PATTERN (which comes with the first frame).
start() {
    pattern=$1
    shift
    window=
    (cd "$workdir" && exec "$@") >"$workdir/program.out" 2>"$workdir/program.err" &
    program_pid=$!
    wait_until 120 "a window titled like '$pattern'" window_or_end "$pattern"
    kill -0 "$program_pid" 2>/dev/null || fail "it ended at start"
}

window_or_end() {
    find_window "$1" || ! kill -0 "$program_pid" 2>/dev/null
}

title_ms() { window_title | sed -n 's/^halvekin-view | \([0-9]*\) ms.*/\1/p'; }

title_past() { [ "$(title_ms)" -gt "$1" ] 2>/dev/null; }

title_matches() {
    # shellcheck disable=SC2254
    case "$(window_title)" in $1*) return 0 ;; *) return 1 ;; esac
}

# lose_display NAME: kills the X server under the running program, which must then
# end within 10 s, status 1, with the one line NAME: lost the connection to the
# display. A fresh display is started for what follows.
lose_display() {
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
    window=
    wait_for_exit "$program_pid" 10 "its X server ended"
    program_pid=
    [ "$status" -eq 1 ] || fail "status $status after the display went away"
    [ "$(cat "$workdir/program.err")" = "$1: lost the connection to the display" ] \
        || fail "expected the one line '$1: lost the connection to the display'"
    echo "$step: $(cat "$workdir/program.err"), status 1"
}

# 1. The viewer playing: its frames presented one after another, then no display.
step="the viewer playing"
start_virtual_display 1280x1024x24 -noreset
start '^halvekin-view \|' "$view" --mute --start 50000
wait_until 30 "the viewer to play past 50000 ms" title_past 50000
lose_display halvekin-view

# 2. The same in a window of another width: the swap uploads other row lengths.
step="the viewer playing in a 1000 x 700 window"
start_virtual_display 1280x1024x24 -noreset
start '^halvekin-view \|' "$view" --mute --start 50000
xdo windowsize "$window" 1000 700 || fail "xdotool could not resize the window"
wait_until 30 "the viewer to play past 50000 ms" title_past 50000
lose_display halvekin-view

# 3. The viewer paused, waiting for events: it blocks on its display connection
#    and its own 100 ms wait (10 wake-ups a second, with the overlay's rate settled),
#    where polling in 5 ms steps woke it some 200 times; a count of its main
#    thread's voluntary switches over 2 s, under a bound of 25 a second that a
#    polling loop stays above even on shared processors.
step="the viewer paused"
start_virtual_display 1280x1024x24 -noreset
start '^halvekin-view \|' "$view" --mute --start 50000 --paused
wait_until 10 "the paused title" title_matches "halvekin-view | 50000 ms | paused"
switches() { sed -n 's/^voluntary_ctxt_switches:[[:space:]]*//p' "/proc/$program_pid/task/$program_pid/status"; }
sleep 2 # the overlay's frame rate falls to 0 within a second of the pause
before=$(switches)
sleep 2
woken=$(($(switches) - before))
[ "$woken" -lt 50 ] || fail "the paused viewer woke $woken times in 2 s: it polls"
echo "$step: woken $woken times in 2 s"
lose_display halvekin-view

# 4. The show playing (on a screen of its own size: no mode switch to report).
step="the show playing"
start_virtual_display 800x600x24 -noreset
start '^halvekin engine$' "$show"
wait_until 60 "the show's title to count frames" title_is_frame_count
lose_display halvekin

# 5. End and Home in one go: the end pauses the viewer at once, so Home finds it
#    paused.
step="End and Home typed in one go"
start_virtual_display 1280x1024x24 -noreset
start '^halvekin-view \|' "$view" --mute --start 50000
focus_window
xdo key --clearmodifiers End Home || fail "xdotool could not type End Home"
wait_until 10 "the title '0 ms | paused' after End Home" title_matches "halvekin-view | 0 ms | paused"
echo "$step: $(window_title)"
xdo key --clearmodifiers Escape || fail "xdotool could not type Escape"
wait_for_exit "$program_pid" 10 "Escape"
program_pid=
[ "$status" -eq 0 ] || fail "status $status after Escape"
[ ! -s "$workdir/program.err" ] || fail "lines on stderr"
echo PASS
