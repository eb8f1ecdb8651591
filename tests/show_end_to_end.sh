#!/bin/sh
# Runs the real show on its own virtual display: the window appears with its title,
# the title becomes the frame count, a typed Escape (and, in later runs, Ctrl+[)
# ends the process with status 0. The first run has music.mp3 but no usable sound
# device, the second no music.mp3 anywhere, the third a FIFO named music.mp3 (never
# opened, never waited on), the fourth finds it beside the program; each says why
# in exactly one line. A run with standard error closed still ends
# on Escape. Without a display the show says so in one line and exits 1 at once.
#
# Every wait is bounded (tests/end_to_end_common.sh), the whole script at 420 s,
# below its CTest timeout. On a quiet machine it takes about 20 s; the first frame
# waits for the start-up behind the loading picture, which takes several times
# longer when the processors are shared.
set -u
music=$(realpath "$2")
workdir=$(mktemp -d)
# A copy of the show away from the build directory, where music.mp3 lies beside it.
mkdir "$workdir/bin" "$workdir/run"
cp "$1" "$workdir/bin/halvekin"
show=$workdir/bin/halvekin
xvfb_pid=
show_pid=
cleanup() {
    [ -n "$show_pid" ] && kill "$show_pid" 2>/dev/null
    stop_virtual_display
    rm -rf "$workdir"
}
trap cleanup EXIT
. "$(dirname "$0")/end_to_end_common.sh"
script_bound 420
program_logs=$workdir/show.log

# No display at all, then a display that does not exist: one line, status 1 (the time it took printed).
expect_no_display() {
    step="without a display ($*)"
    start=$(date +%s%N)
    # 60 s bounds a hang only: giving up takes well under a second.
    (cd "$workdir/run" && SDL_AUDIODRIVER=dummy timeout 60 "$@" "$show") >"$workdir/show.log" 2>&1
    status=$?
    elapsed_ms=$((($(date +%s%N) - start) / 1000000))
    [ "$status" -ne 124 ] || fail "still running after 60 s without a display"
    [ "$status" -eq 1 ] || fail "status $status"
    [ "$(wc -l <"$workdir/show.log")" -eq 1 ] && grep -q "no display to show on" "$workdir/show.log" \
        || fail "expected one line saying there is no display"
    echo "without a display ($*): $(cat "$workdir/show.log") [$elapsed_ms ms]"
}
expect_no_display env -u DISPLAY -u WAYLAND_DISPLAY XDG_RUNTIME_DIR="$workdir"
expect_no_display env -u WAYLAND_DISPLAY DISPLAY=:99999 XDG_RUNTIME_DIR="$workdir"
expect_no_display env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER= XDG_RUNTIME_DIR="$workdir"

# An 800 x 600 screen of 24 bits: the show needs no mode switch, pixels stay exact.
start_virtual_display 800x600x24 -noreset
runs=0
play_and_end_with() {
    keys=$1
    expected_line=$2
    runs=$((runs + 1))
    step="run $runs ($keys${expected_line:+, expecting '$expected_line'})"
    window=
    if [ "$expected_line" = closed ]; then
        step="run $runs ($keys, standard error closed)"
        (cd "$workdir/run" && exec "$show" 2>&-) >"$workdir/show.log" &
    else
        (cd "$workdir/run" && exec "$show") >"$workdir/show.log" 2>&1 &
    fi
    show_pid=$!
    program_pid=$show_pid
    wait_for_window '^halvekin engine$' 20
    # The creation title stays up through start-up and the first second of frames.
    wait_until 60 "the title to become a frame count (the show's first second of frames)" title_is_frame_count
    echo "$step: title after start: $(window_title)"
    focus_window
    xdo key --clearmodifiers "$keys" || fail "xdotool could not type $keys"
    wait_for_exit "$show_pid" 15 "$keys"
    show_pid=
    program_pid=
    [ "$status" -eq 0 ] || fail "exit status $status after $keys"
    echo "$step: $keys ended the show with status 0"
    [ "$expected_line" = closed ] && return
    [ "$(wc -l <"$workdir/show.log")" -eq 1 ] && grep -q "$expected_line" "$workdir/show.log" \
        || fail "expected one line saying '$expected_line'"
}

# A sound device that does not exist: the sound library's own complaints stay out.
cp "$music" "$workdir/run/music.mp3"
SDL_AUDIODRIVER=alsa AUDIODEV=hw:99 play_and_end_with Escape "playing without music: music.mp3: no sound device"
rm "$workdir/run/music.mp3"
SDL_AUDIODRIVER=dummy play_and_end_with ctrl+bracketleft \
    "playing without music: music.mp3: cannot be read.*; nor in $workdir/bin/music.mp3 or $workdir/share/halvekin/music.mp3"
# A FIFO is no track, and the show never waits on it: Escape ends it as ever.
mkfifo "$workdir/run/music.mp3"
SDL_AUDIODRIVER=dummy play_and_end_with Escape "^halvekin: playing without music: music.mp3: is not a regular file; nor in"
rm "$workdir/run/music.mp3"
cp "$music" "$workdir/bin/music.mp3"
SDL_AUDIODRIVER=alsa AUDIODEV=hw:99 play_and_end_with ctrl+bracketleft \
    "playing without music: $workdir/bin/music.mp3: no sound device"
# Standard error closed and no music: the line about the music must not reach the display connection.
rm "$workdir/bin/music.mp3"
SDL_AUDIODRIVER=dummy play_and_end_with Escape closed
echo PASS
