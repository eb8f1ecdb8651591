#!/bin/sh
# halvekin-view on its own virtual display, driven by typed keys: it seeks, steps,
# jumps between scenes, pauses, loops and quits with status 0, its window title
# following every move; a frame saved with S after all that moving about, in a
# window of another size, is byte for byte the capture tool's frame of the same
# millisecond. Bad options and a missing music.mp3 each give one line.
set -u
view=$(realpath "$1")
capture=$(realpath "$2")
music=$(realpath "$3")
workdir=$(mktemp -d)
xvfb_pid=
view_pid=
cleanup() {
    [ -n "$view_pid" ] && kill "$view_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$workdir"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    [ -f "$workdir/view.err" ] && sed 's/^/  stderr: /' "$workdir/view.err"
    exit 1
}

# A screen larger than the window, so that the window can grow.
. "$(dirname "$0")/end_to_end_common.sh"
start_virtual_display 1280x1024x24
SDL_AUDIODRIVER=dummy
export SDL_AUDIODRIVER

# Starts the viewer in the work directory with the given options and waits for its
# window; window holds its id.
start_view() {
    (cd "$workdir" && exec "$view" "$@") >"$workdir/view.out" 2>"$workdir/view.err" &
    view_pid=$!
    window=
    for _ in $(seq 600); do
        window=$(xdotool search --name '^halvekin-view \|' 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        kill -0 "$view_pid" 2>/dev/null || fail "the viewer ended at start"
        sleep 0.05
    done
    [ -n "$window" ] || fail "no halvekin-view window"
    # --sync can wait forever for a focus event that never comes: bounded.
    timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null
}

title() { xdotool getwindowname "$window" 2>/dev/null; }

# Waits until the title matches the pattern (a shell pattern; a prefix will do).
expect_title() {
    for _ in $(seq 300); do
        # shellcheck disable=SC2254
        case "$(title)" in $1*) echo "title: $(title)"; return 0 ;; esac
        sleep 0.05
    done
    fail "after $2 the title is '$(title)', not '$1...'"
}

# Presses a key and waits for the title it should bring.
press() {
    xdotool key --clearmodifiers "$1"
    expect_title "halvekin-view | $2" "$1"
}

# The show time in the title.
title_ms() { title | sed -n 's/^halvekin-view | \([0-9]*\) ms.*/\1/p'; }

# Waits for the viewer to end; status holds its exit status.
wait_for_end() {
    wait_for_exit "$view_pid" || fail "$1 did not end the viewer"
    view_pid=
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
press l "26283 ms | paused | loop 26251-35000 | crossfade"
press space "* ms | playing | loop 26251-35000 |"
sleep 1.5
press space "* ms | paused | loop 26251-35000 |"
played=$(title_ms)
[ "$played" -gt 26283 ] && [ "$played" -le 35000 ] || fail "played to $played ms, outside 26284 ... 35000"
sleep 0.5
[ "$(title_ms)" -eq "$played" ] || fail "the clock moved on while paused"
press Home "0 ms | paused | (no scene)" # a seek out of the loop ends it
# Back to a crossfade frame, S in a window of another size.
press Next "17501 ms"
press Next "26251 ms"
press period "26267 ms"
press period "26283 ms"
press period "26299 ms | paused | crossfade twisting_cloud_tunnel -> sculpture_on_rings (mode 1)"
timeout 5 xdotool windowsize --sync "$window" 1000 500 2>/dev/null || xdotool windowsize "$window" 1000 500
sleep 0.5
xdotool key --clearmodifiers Tab s
for _ in $(seq 100); do [ -f "$workdir/frame-0026299.png" ] && break; sleep 0.05; done
[ -f "$workdir/frame-0026299.png" ] || fail "S wrote no frame-0026299.png"
grep -qx "frame-0026299.png" "$workdir/view.out" || fail "S did not say what it wrote"
xdotool key --clearmodifiers Escape
wait_for_end Escape
[ "$status" -eq 0 ] || fail "exit status $status after Escape"
[ -s "$workdir/view.err" ] && fail "the viewer complained"
echo "Escape ended the viewer with status 0"

mkdir "$workdir/capture"
(cd "$workdir" && exec "$capture" --at 26299 --out capture/) >/dev/null || fail "halvekin-capture failed"
cmp "$workdir/frame-0026299.png" "$workdir/capture/frame-0026299.png" \
    || fail "the viewer's frame-0026299.png is not the capture's"
echo "S saved the capture's own frame-0026299.png"

# 2. A short loop plays round and round; without music.mp3 one line says so; the
#    frame log holds the frames it played and their table is printed.
rm "$workdir/music.mp3"
start_view --loop 1000:1500 --start 1400 --frame-log times.tsv
expect_title "halvekin-view | 1" "--loop 1000:1500 --start 1400"
wrapped=
previous=$(title_ms)
for _ in $(seq 60); do
    sleep 0.05
    now=$(title_ms)
    [ -n "$now" ] || continue
    [ "$now" -ge 1000 ] && [ "$now" -le 1500 ] || fail "the loop 1000:1500 played at $now ms"
    [ "$now" -lt "$previous" ] && wrapped=yes
    previous=$now
done
[ -n "$wrapped" ] || fail "the loop never wrapped"
echo "the loop wrapped from 1500 to 1000"
xdotool key --clearmodifiers Escape
wait_for_end Escape
[ "$status" -eq 0 ] || fail "exit status $status after Escape"
[ "$(wc -l <"$workdir/view.err")" -eq 1 ] && grep -q "playing without music: music.mp3: cannot be read" "$workdir/view.err" \
    || fail "expected one line saying music.mp3 cannot be read"
echo "no music.mp3: one line"
[ "$(head -n 1 "$workdir/times.tsv")" = "$(printf 'show_ms\tframe_ms\tcpu_ms\tentry')" ] || fail "times.tsv has no header"
logged=$(awk -F '\t' 'NR > 1 && $1 >= 1000 && $1 <= 1500 && $2 > 0 && $3 > 0 && $4 == "caustic_sea"' "$workdir/times.tsv" | wc -l)
[ "$logged" -ge 20 ] && [ "$logged" -eq "$(($(wc -l <"$workdir/times.tsv") - 1))" ] \
    || fail "times.tsv: $logged good frames of $(($(wc -l <"$workdir/times.tsv") - 1))"
grep -q "^caustic_sea  *1[0-9]*-1[0-9]* .* [0-9.]*  *[0-9.]*$" "$workdir/view.out" && grep -q "cpu worst/median$" "$workdir/view.out" \
    || fail "no frame-time table with processor times: $(cat "$workdir/view.out")"
echo "--frame-log: $logged frames in times.tsv and their table"

# 3. Bad options: one line and status 2, no window.
for bad in "--loop 5:3" "--start soon" "--scale 0" "--frobnicate"; do
    # shellcheck disable=SC2086
    "$view" $bad >"$workdir/view.out" 2>"$workdir/view.err"
    status=$?
    [ "$status" -eq 2 ] || fail "$bad: exit status $status, not 2"
    [ "$(wc -l <"$workdir/view.err")" -eq 1 ] || fail "$bad: not one line"
done
echo "bad options: one line and status 2"
"$view" --frame-log "$workdir/no/such/dir/times.tsv" >"$workdir/view.out" 2>"$workdir/view.err"
status=$?
[ "$status" -eq 1 ] && [ "$(wc -l <"$workdir/view.err")" -eq 1 ] && grep -q "cannot write" "$workdir/view.err" \
    || fail "an unwritable --frame-log: status $status, $(cat "$workdir/view.err")"
echo "an unwritable frame log: one line and status 1, before any window"
echo PASS
