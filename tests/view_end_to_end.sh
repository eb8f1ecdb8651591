#!/bin/sh
# halvekin-view on its own virtual display, driven by typed keys: it seeks, steps,
# jumps between scenes, pauses, loops and quits with status 0, its window title
# following every move; a frame saved with S after all that moving about, in a
# window of another size, and one saved after a jump out of the heart swarm, are
# byte for byte the capture tool's frames of the same milliseconds. A player's keys
# (minutes, speed, volume, an A-B loop, Q) and mouse (clicks and a drag on the
# progress bar, a double click for fullscreen over a screen without a window
# manager) do what the title then says. Bad options,
# a frame log that cannot be written and a missing music.mp3 each give one line;
# SIGTERM and SIGHUP end it with its frame log written.
#
# Every wait is bounded (tests/end_to_end_common.sh), the whole script at 420 s,
# below its CTest timeout. On a quiet machine it takes about 40 s; the viewer's
# title comes with its first frame, after the start-up behind it, which takes
# several times longer when the processors are shared.
set -u
capture=$(realpath "$2")
music=$(realpath "$3")
workdir=$(mktemp -d)
# A copy of the viewer outside the build tree, which would give it the tree's music:
# here music.mp3 is in the work directory or nowhere.
mkdir "$workdir/bin"
cp "$1" "$workdir/bin/halvekin-view"
view=$workdir/bin/halvekin-view
xvfb_pid=
view_pid=
cleanup() {
    [ -n "$view_pid" ] && kill "$view_pid" 2>/dev/null
    stop_virtual_display
    rm -rf "$workdir"
}
trap cleanup EXIT
. "$(dirname "$0")/end_to_end_common.sh"
script_bound 420
program_logs="$workdir/view.out $workdir/view.err"

# A screen larger than the window, so that the window can grow.
start_virtual_display 1280x1024x24 -noreset
SDL_AUDIODRIVER=dummy
export SDL_AUDIODRIVER

# Starts the viewer in the work directory with the given options and waits for its
# window, which takes its title with the first frame; window holds its id.
start_view() {
    step="halvekin-view $*"
    window=
    (cd "$workdir" && exec "$view" "$@") >"$workdir/view.out" 2>"$workdir/view.err" &
    view_pid=$!
    program_pid=$view_pid
    wait_until 60 "the viewer's window and first frame" view_window_or_end
    kill -0 "$view_pid" 2>/dev/null || fail "the viewer ended at start"
    focus_window
}

view_window_or_end() {
    find_window '^halvekin-view \|' || ! kill -0 "$view_pid" 2>/dev/null
}

title() { window_title; }

title_matches() {
    # shellcheck disable=SC2254
    case "$(title)" in $1*) return 0 ;; *) return 1 ;; esac
}

# Waits until the title matches the pattern (a shell pattern; a prefix will do)
# after what was done, $2.
expect_title() {
    wait_until 10 "the title '$1...' after $2" title_matches "$1"
    echo "title: $(title)"
}

# Presses a key and waits for the title it should bring.
press() {
    xdo key --clearmodifiers "$1" || fail "xdotool could not type $1"
    expect_title "halvekin-view | $2" "$1"
}

# The show time in the title.
title_ms() { title | sed -n 's/^halvekin-view | \([0-9]*\) ms.*/\1/p'; }

# save_and_compare_with_capture MS [CAPTURE OPTION ...]: S saves the frame on
# screen, Escape ends the viewer (status 0, nothing on stderr), and the frame is
# byte for byte the capture tool's of the same millisecond, drawn alone in a run
# of its own with the options given.
save_and_compare_with_capture() {
    ms=$1
    shift
    name=$(printf 'frame-%07d.png' "$ms")
    xdo key --clearmodifiers s
    wait_until 20 "S to write $name" grep -qx "$name" "$workdir/view.out"
    [ -f "$workdir/$name" ] || fail "S said it wrote $name, which is not there"
    xdo key --clearmodifiers Escape
    wait_for_end Escape
    [ "$status" -eq 0 ] || fail "exit status $status after Escape"
    [ -s "$workdir/view.err" ] && fail "the viewer complained"
    step="halvekin-capture --at $ms $*"
    mkdir -p "$workdir/capture"
    (cd "$workdir" && exec timeout 60 "$capture" --at "$ms" "$@" --out capture/) >/dev/null \
        || fail "halvekin-capture failed"
    cmp "$workdir/$name" "$workdir/capture/$name" || fail "the viewer's $name is not the capture's"
}

# Waits for the viewer to end; status holds its exit status.
wait_for_end() {
    wait_for_exit "$view_pid" 10 "$1"
    view_pid=
    program_pid=
}

# 1. Seeking, stepping, scene jumps, a loop, play and pause, S and Esc, with the
#    music on the dummy sound device: not a line on stderr.
cp "$music" "$workdir/music.mp3"
start_view --start 50000 --paused
expect_title "halvekin-view | 50000 ms | paused | liquid_sprites" "--start 50000 --paused"
press Right "51000 ms | paused"
press shift+Right "61000 ms | paused | cloud_tunnel_ripple"
press Left "60000 ms | paused"
press period "60016 ms"
press comma "60000 ms"
press comma "59984 ms"
press Prior "52501 ms | paused | crossfade liquid_sprites -> cloud_tunnel_ripple"
press Prior "43751 ms"
press Next "52501 ms"
press End "400000 ms"
press Home "0 ms"
press Next "17501 ms"
press Next "26251 ms | paused | crossfade"
press period "26267 ms"
press period "26283 ms"
press shift+l "26283 ms | paused | loop 26251-35000 | crossfade"
press space "* ms | playing | loop 26251-35000 |"
# Played until its clock has moved on by a few frames, however long that takes here.
clock_past() { [ "$(title_ms)" -gt "$1" ] 2>/dev/null; }
wait_until 60 "the viewer to play past 26299 ms" clock_past 26299
press space "* ms | paused | loop 26251-35000 |"
played=$(title_ms)
[ "$played" -gt 26299 ] && [ "$played" -le 35000 ] || fail "played to $played ms, outside 26300 ... 35000"
sleep 0.5
[ "$(title_ms)" -eq "$played" ] || fail "the clock moved on while paused"
press Home "0 ms | paused | (no scene)" # a seek out of the loop ends it
# Back to a crossfade frame, S in a window of another size.
press Next "17501 ms"
press Next "26251 ms"
press period "26267 ms"
press period "26283 ms"
press period "26299 ms | paused | crossfade twisting_cloud_tunnel -> sculpture_on_rings (mode 1)"
timeout 5 xdotool windowsize --sync "$window" 1000 500 2>/dev/null || xdo windowsize "$window" 1000 500
window_is_1000x500() { xdo getwindowgeometry "$window" 2>/dev/null | grep -q 'Geometry: 1000x500'; }
wait_until 10 "the window to become 1000 x 500" window_is_1000x500
xdo key --clearmodifiers Tab
save_and_compare_with_capture 26299
echo "S saved the capture's own frame-0026299.png"

# 1b. A jump out of the heart swarm lands on the capture's own frame of that
#     millisecond drawn alone: the swarm once left unit 0 replacing instead of
#     modulating, and the sea drawn after it came out washed white.
start_view --start 230000 --paused
expect_title "halvekin-view | 230000 ms | paused | heart_swarm" "--start 230000 --paused"
press Home "0 ms | paused | (no scene)"
press shift+Right "10000 ms | paused | caustic_sea"
save_and_compare_with_capture 10000
echo "S after a jump out of the heart swarm saved the capture's own frame-0010000.png"

# 1c. At --render-scale 2, S saves the frame as drawn: the capture's --scale 2 frame
#     of the rippled tunnel (the middle of the frame copied and laid again).
start_view --start 266000 --paused --mute --render-scale 2
expect_title "halvekin-view | 266000 ms | paused" "--start 266000 --paused --render-scale 2"
save_and_compare_with_capture 266000 --scale 2
echo "S at render scale 2 saved the capture's own --scale 2 frame-0266000.png"

# 1d. A player's keys and mouse: Up and Down a minute, [ ] and Backspace the speed,
#     9, 0 and M the music's volume, l an A-B loop set while watching; a click on a
#     scene's mark on the progress bar and a drag along it seek to the scenes'
#     starts; a double click on the picture covers the screen where no window
#     manager runs (the window as large as the screen, the bar along its bottom
#     taking clicks there), F brings the window back; Q quits.
cp "$music" "$workdir/music.mp3"
start_view --start 22789 --paused
expect_title "halvekin-view | 22789 ms | paused | twisting_cloud_tunnel" "--start 22789 --paused"
press Up "82789 ms | paused"
press Down "22789 ms | paused"
press Down "0 ms | paused"
press Up "60000 ms | paused"
press bracketright "60000 ms | paused | speed 1.10 |"
press bracketright "60000 ms | paused | speed 1.21 |"
press bracketleft "60000 ms | paused | speed 1.10 |"
press BackSpace "60000 ms | paused | cloud_tunnel_ripple"
press 9 "60000 ms | paused | volume 98 |"
press 9 "60000 ms | paused | volume 96 |"
press m "60000 ms | paused | muted |"
press m "60000 ms | paused | volume 96 |"
press 0 "60000 ms | paused | volume 98 |"
press 0 "60000 ms | paused | cloud_tunnel_ripple"
press l "60000 ms | paused | A 60000 |"
press Left "59000 ms | paused | A 60000 |"
press l "59000 ms | paused | loop 59000-60000 |"
press l "59000 ms | paused | cloud_tunnel_ripple"
# The bar's column of show time MS in a window W pixels wide: 8 pixels in from each
# side, 0 at its left end, 400000 at its right; its row 9 pixels above the bottom.
bar_x() { echo $((8 + ($1 * ($2 - 17) + 200000) / 400000)); }
bar_y() { echo $(($1 - 13)); }
# click_at X Y [CLICK OPTION ...]: the left button at X, Y in the window.
click_at() {
    x=$1
    y=$2
    shift 2
    xdo mousemove --window "$window" "$x" "$y" click "$@" 1 || fail "xdotool could not click at $x,$y"
}
click_at "$(bar_x 17501 800)" "$(bar_y 600)"
expect_title "halvekin-view | 17501 ms | paused | twisting_cloud_tunnel" "a click on the second scene's mark"
xdo mousemove --window "$window" "$(bar_x 26251 800)" "$(bar_y 600)" mousedown 1 \
    mousemove --window "$window" 400 "$(bar_y 600)" mousemove --window "$window" "$(bar_x 52501 800)" "$(bar_y 600)" \
    mouseup 1 || fail "xdotool could not drag along the bar"
expect_title "halvekin-view | 52501 ms | paused" "a drag along the bar to the sixth scene's mark"
click_at 400 300 --repeat 2 --delay 80
screen_w=1280
screen_h=1024
covers_the_screen() { xdo getwindowgeometry "$window" 2>/dev/null | grep -q "Geometry: ${screen_w}x$screen_h"; }
wait_until 10 "a double click to make the window ${screen_w} x $screen_h" covers_the_screen
click_at "$(bar_x 363626 $screen_w)" "$(bar_y $screen_h)"
expect_title "halvekin-view | 363626 ms | paused" "a click on the last scene's mark of the fullscreen bar"
xdo key --clearmodifiers f || fail "xdotool could not type f"
is_800x600() { xdo getwindowgeometry "$window" 2>/dev/null | grep -q 'Geometry: 800x600'; }
wait_until 10 "F to bring the 800 x 600 window back" is_800x600
click_at "$(bar_x 17501 800)" "$(bar_y 600)"
expect_title "halvekin-view | 17501 ms | paused" "a click on the second scene's mark, back in the window"
xdo key --clearmodifiers q
wait_for_end q
[ "$status" -eq 0 ] || fail "exit status $status after q"
[ -s "$workdir/view.err" ] && fail "the viewer complained"
echo "Up, Down, [ ], Backspace, 9, 0, M, l, clicks and a drag on the bar, a double click, F and Q did their part"

# 2. A short loop plays round and round; without music.mp3 one line says so; the
#    frame log holds the frames it played and their table is printed.
rm "$workdir/music.mp3"
start_view --loop 1000:1500 --start 1400 --frame-log times.tsv
expect_title "halvekin-view | 1" "--loop 1000:1500 --start 1400"
# Three wraps: at least 1.5 s of show time played round the loop.
wraps=0
previous=$(title_ms)
wrapped_three_times() {
    now=$(title_ms)
    [ -n "$now" ] || return 1
    [ "$now" -ge 1000 ] && [ "$now" -le 1500 ] || fail "the loop 1000:1500 played at $now ms"
    [ "$now" -lt "$previous" ] && wraps=$((wraps + 1))
    previous=$now
    [ "$wraps" -ge 3 ]
}
wait_until 20 "the loop to wrap from 1500 to 1000 three times" wrapped_three_times
echo "the loop wrapped from 1500 to 1000 three times"
xdo key --clearmodifiers Escape
wait_for_end Escape
[ "$status" -eq 0 ] || fail "exit status $status after Escape"
[ "$(wc -l <"$workdir/view.err")" -eq 1 ] && grep -q "^halvekin-view: playing without music: music.mp3: cannot be read" "$workdir/view.err" \
    || fail "expected one line saying music.mp3 cannot be read"
echo "no music.mp3: one line"
[ "$(head -n 1 "$workdir/times.tsv")" = "$(printf 'show_ms\tframe_ms\tcpu_ms\tentry')" ] || fail "times.tsv has no header"
logged=$(awk -F '\t' 'NR > 1 && $1 >= 1000 && $1 <= 1500 && $2 > 0 && $3 > 0 && $4 == "caustic_sea"' "$workdir/times.tsv" | wc -l)
[ "$logged" -ge 10 ] && [ "$logged" -eq "$(($(wc -l <"$workdir/times.tsv") - 1))" ] \
    || fail "times.tsv: $logged good frames of $(($(wc -l <"$workdir/times.tsv") - 1))"
grep -q "^caustic_sea  *1[0-9]*-1[0-9]* .* [0-9.]*  *[0-9.]*$" "$workdir/view.out" && grep -q "cpu worst/median$" "$workdir/view.out" \
    || fail "no frame-time table with processor times: $(cat "$workdir/view.out")"
echo "--frame-log: $logged frames in times.tsv and their table"

# 3. Bad options: one line and status 2, no window.
step="bad options"
for bad in "--loop 5:3" "--start soon" "--scale 0" "--frobnicate"; do
    # shellcheck disable=SC2086
    timeout 10 "$view" $bad >"$workdir/view.out" 2>"$workdir/view.err"
    status=$?
    [ "$status" -eq 2 ] || fail "$bad: exit status $status, not 2"
    [ "$(wc -l <"$workdir/view.err")" -eq 1 ] || fail "$bad: not one line"
done
echo "bad options: one line and status 2"

# 4. A frame log that cannot be written is refused at once, before the window
#    opens: with no display given, a viewer that tried the display first would
#    say that instead. One line and status 1.
mkfifo "$workdir/unread.fifo"
mkdir "$workdir/a-directory"
while IFS='|' read -r what log reason; do
    step="--frame-log to $what"
    run_bounded 10 "$step" env -u DISPLAY -u WAYLAND_DISPLAY "$view" --frame-log "$log" \
        >"$workdir/view.out" 2>"$workdir/view.err"
    line=$(cat "$workdir/view.err")
    [ "$status" -eq 1 ] && [ "$(wc -l <"$workdir/view.err")" -eq 1 ] \
        && case "$line" in "halvekin-view: cannot write $log: "*) true ;; *) false ;; esac \
        && echo "$line" | grep -qi "$reason" || fail "status $status, '$line': not refused for '$reason'"
    echo "$step: $line"
done <<END
a missing folder|$workdir/no/such/dir/times.tsv|No such file or directory
a FIFO nobody reads|$workdir/unread.fifo|no process reads the pipe
a directory|$workdir/a-directory|is a directory
END

# 5. A signal ends the viewer as its close button does: status 0 and the whole
#    log written, into a pipe read from the start (held open from there) or a
#    file; SIGHUP (a closed terminal) as SIGTERM.
mkfifo "$workdir/read.fifo"
while IFS='|' read -r signal log; do
    step="SIG$signal with --frame-log $log"
    reader_pid=
    if [ "$log" = read.fifo ]; then
        cat "$workdir/read.fifo" >"$workdir/piped.tsv" &
        reader_pid=$!
    fi
    start_view --mute --start 1000 --frame-log "$log"
    kill "-$signal" "$view_pid"
    wait_for_end "SIG$signal"
    [ "$status" -eq 0 ] || fail "exit status $status"
    if [ -n "$reader_pid" ]; then
        wait_for_exit "$reader_pid" 10 "the viewer's end closed the pipe"
        log=piped.tsv
    fi
    [ "$(head -n 1 "$workdir/$log")" = "$(printf 'show_ms\tframe_ms\tcpu_ms\tentry')" ] || fail "no log written"
    grep -q "cpu worst/median$" "$workdir/view.out" || fail "no frame-time table"
    ! ls "$workdir"/*.part-* >/dev/null 2>&1 || fail "left $(ls "$workdir"/*.part-*)"
    echo "SIG$signal with --frame-log into $log: status 0, the log written"
done <<END
TERM|read.fifo
HUP|signalled.tsv
END
echo PASS
