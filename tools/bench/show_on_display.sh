#!/bin/sh
# The show itself on a virtual display (Xvfb, 800 x 600), every frame it presents
# timed by libhalvekin-present-clock.so, then per entry of the scene schedule the
# median, 95th percentile and worst frame and worst / median, in wall-clock and in
# processor time. The music plays into SDL's dummy audio device, which takes it at
# the pace of a sound card: decoding it costs what it costs with sound.
# The whole show takes 400 s and closes itself; SECONDS closes it earlier: that many
# seconds after its title first gives a frame count (one second into the show,
# however long start-up took; 0 for the whole show). LOG keeps the frame log, for
# halvekin-frame-times. Needs Xvfb and xdotool.
# Nothing here passes or fails on a figure.
#   show_on_display.sh BUILD_DIR [SECONDS [LOG]]
set -eu
usage="usage: show_on_display.sh BUILD_DIR [SECONDS [LOG]]"
case "${1:-}" in
    -h | --help)
        echo "$usage"
        echo "Times every frame of the show on a virtual display (Xvfb) and prints them per scene schedule entry."
        exit 0
        ;;
    '') echo "show_on_display.sh: missing BUILD_DIR; $usage" >&2; exit 2 ;;
esac
[ -x "$1/halvekin" ] || { echo "show_on_display.sh: $1 holds no built show (halvekin); $usage" >&2; exit 2; }
build=$(realpath "$1")
seconds=${2:-0}
[ "$seconds" != 0 ] || seconds=
keep_log=${3:+$(realpath -m -- "$3")}
workdir=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$workdir"
}
trap cleanup EXIT
fail() {
    echo "show_on_display.sh: $*" >&2
    exit 1
}

cp "$build/music.mp3" "$workdir/music.mp3"
: >"$workdir/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp -noreset 3>"$workdir/display" 2>"$workdir/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$workdir/display" ] && break; sleep 0.1; done
[ -s "$workdir/display" ] || fail "Xvfb did not start: $(cat "$workdir/xvfb.log")"
DISPLAY=:$(cat "$workdir/display")
export DISPLAY

cd "$workdir"
# SIGTERM closes the show as its window's close button does: the log is written.
# timeout passes on the SIGTERM it is sent.
timeout -s TERM 420 env SDL_AUDIODRIVER=dummy LD_PRELOAD="$build/tools/libhalvekin-present-clock.so" \
    HALVEKIN_PRESENT_LOG="$workdir/frames.tsv" "$build/halvekin" 2>"$workdir/show.err" &
show_pid=$!
if [ -n "$seconds" ]; then
    # Start-up takes seconds, many more when the processors are shared: the stretch
    # is counted from the show's first frames, not from launch.
    counting=
    deadline=$(($(date +%s) + 90))
    while [ "$(date +%s)" -lt "$deadline" ] && kill -0 "$show_pid" 2>/dev/null; do
        if [ -n "$(timeout 10 xdotool search --name '^[0-9]+$' 2>/dev/null)" ]; then
            counting=yes
            break
        fi
        sleep 0.1
    done
    [ -n "$counting" ] || { kill "$show_pid" 2>/dev/null; fail "no frame count in the show's title within 90 s: $(cat "$workdir/show.err")"; }
    sleep "$seconds"
    kill -TERM "$show_pid" 2>/dev/null
fi
status=0
wait "$show_pid" || status=$?
case $status in
0) ;;
124) fail "the show did not close itself within 420 s" ;;
*) fail "the show ended with status $status: $(cat "$workdir/show.err")" ;;
esac
[ -s frames.tsv ] || fail "the show presented no frame after starting its clock: $(cat "$workdir/show.err")"
[ -z "$keep_log" ] || cp frames.tsv "$keep_log"
"$build/tools/halvekin-frame-times" frames.tsv
