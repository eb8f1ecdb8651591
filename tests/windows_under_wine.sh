#!/bin/sh
# Runs halvekin.exe under wine on its own virtual display, in a wine virtual desktop
# of 1024 x 768 that the show switches to 800 x 600: the window appears with its
# title, the title becomes the frame count, a typed Escape (and, in a second run,
# Ctrl+[) ends the process with status 0, and the desktop is back at 1024 x 768.
# The X screen is 1024 x 768 as well: wine offers no desktop mode larger than the
# screen, so it could not switch back. The first run plays music.mp3 on a sound
# device that discards the samples, and says nothing; the second has no music.mp3,
# says why in one line and plays all the same, and so does a third where music.mp3
# is a directory. halvekin-frame.exe then draws a few
# show times through the Win32 backend, each the same bytes as halvekin-capture
# draws on Linux. A last run on a screen without OpenGL fails as it should.
# Exits 77 (skipped) when no Windows build or no wine exists.
#
# Every wait is bounded (tests/end_to_end_common.sh), the whole script at 600 s,
# below its CTest timeout. On a quiet machine it takes about 90 s, most of it wine
# making its prefix and desktops.
#   windows_under_wine.sh halvekin.exe music.mp3 halvekin-frame.exe halvekin-capture
set -u
exe=$1
music=$(realpath "$2")
frame_exe=$3
capture=$(realpath "$4")
for f in "$exe" "$frame_exe"; do
    [ -f "$f" ] || { echo "no $f: build it with ./build.sh test"; exit 77; }
done
command -v wine >/dev/null || { echo "no wine here: install it (Debian's wine and wine64)"; exit 77; }
exe=$(realpath "$exe")
frame_exe=$(realpath "$frame_exe")
workdir=$(mktemp -d)
xvfb_pid=
show_pid=
cleanup() {
    [ -n "$show_pid" ] && kill "$show_pid" 2>/dev/null
    WINEPREFIX="$workdir/prefix" wineserver -k 2>/dev/null
    stop_virtual_display
    rm -rf "$workdir"
}
trap cleanup EXIT
. "$(dirname "$0")/end_to_end_common.sh"
script_bound 600
program_logs=$workdir/show.log

# A fresh prefix for this run only; no Mono or Gecko installer asks anything.
WINEPREFIX="$workdir/prefix"
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml=d"
# ALSA's whole configuration: one default device that discards what it is given.
echo 'pcm.!default { type null }' >"$workdir/asound.conf"
ALSA_CONFIG_PATH="$workdir/asound.conf"
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES ALSA_CONFIG_PATH

desktop_size() {
    desktop=$(xdo search --name 'Wine desktop$' 2>/dev/null | head -n 1)
    [ -n "$desktop" ] && xdo getwindowgeometry "$desktop" 2>/dev/null | sed -n 's/.*Geometry: //p'
}

desktop_is() {
    [ "$(desktop_size)" = "$1" ]
}

# A virtual X screen (Xvfb options in $@) with a wine desktop of 1024 x 768 on it,
# held open by Notepad so that its size after the show is there to read.
open_desktop() {
    step="a wine desktop of 1024x768${1:+ (Xvfb $*)}"
    window=
    if [ -n "$xvfb_pid" ]; then
        wineserver -k 2>/dev/null
        run_bounded 30 "wineserver -w (the last wine session to end)" wineserver -w
        kill "$xvfb_pid" 2>/dev/null
        wait "$xvfb_pid" 2>/dev/null
    fi
    start_virtual_display 1024x768x24 "$@"
    wine notepad >/dev/null 2>&1 &
    wait_until 60 "the wine desktop to open at 1024x768 (size: '$(desktop_size)')" desktop_is 1024x768
}

start_show() {
    window=
    (cd "$workdir" && exec wine "$exe") >"$workdir/show.log" 2>&1 &
    show_pid=$!
    program_pid=$show_pid
    wait_for_window '^halvekin engine$' 30
}

# Waits for the show to end; status holds its exit status.
wait_for_end() {
    wait_for_exit "$show_pid" 15 "$1"
    show_pid=
    program_pid=
}

expect_display_restored() {
    wait_until 10 "the display mode to be restored to 1024x768" desktop_is 1024x768
    echo "display mode restored to 1024x768"
}

# The show's lines, without those of the libraries under wine.
show_lines() {
    grep '^halvekin' "$workdir/show.log"
}

started=$(date +%s)
step="making a wine prefix"
program_logs=$workdir/wineboot.log
run_bounded 180 "wineboot -i" wineboot -i >"$workdir/wineboot.log" 2>&1 || fail "wineboot could not make a prefix"
# The virtual desktop: no window manager is needed, windows close at once, and
# the display mode can be switched.
run_bounded 60 "wine reg add" wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d halvekin /f >/dev/null 2>&1
run_bounded 60 "wine reg add" wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v halvekin /d 1024x768 /f >/dev/null 2>&1
program_logs=$workdir/show.log
echo "wine prefix made in $(($(date +%s) - started)) s"

play_and_end_with() {
    keys=$1
    expected_line=$2
    step="halvekin.exe, ended with $keys"
    start_show
    wait_until 60 "the title to become a frame count (the show's first second of frames)" title_is_frame_count
    echo "title after start: $(window_title); desktop during the show: $(desktop_size)"
    [ "$(desktop_size)" = 800x600 ] || fail "the display was not switched to 800x600"
    # Notepad kept the keyboard when the show opened over it; a click in the show's
    # corner, outside Notepad, hands it over as a user would. The pointer is moved
    # away first: where it is already at the corner (the run before left it
    # there), mousemove --sync waits for a motion that never comes.
    xdo mousemove 0 0 || fail "xdotool could not move the pointer"
    xdo mousemove --sync 790 590 click 1 || fail "xdotool could not click in the show"
    xdo key --clearmodifiers "$keys" || fail "xdotool could not type $keys"
    wait_for_end "$keys"
    [ "$status" -eq 0 ] || fail "exit status $status after $keys"
    echo "$keys ended the show with status 0"
    expect_display_restored
    lines=$(show_lines | wc -l)
    if [ -n "$expected_line" ]; then
        [ "$lines" -eq 1 ] && show_lines | grep -q "$expected_line" \
            || fail "expected one line saying '$expected_line'"
    else
        [ "$lines" -eq 0 ] || fail "expected the music to play without a word"
    fi
    show_lines
}

# An X screen without GLX offers no OpenGL pixel format: the show says so in a box
# and on stderr, ends with status 1 and puts the display back. (A second desktop in
# one wine session now and then keeps its mode after a switch it called done; the
# show then plays, or here fails, in the desktop's mode, with nothing to restore.)
fail_without_opengl() {
    step="halvekin.exe on a screen without OpenGL"
    start_show
    wait_until 30 "the message box about the pixel format" find_error_box
    # Behind the show while Notepad is active: raised, and its OK button clicked. The
    # box stands in the middle of the desktop, OK 26 pixels above its foot; the
    # desktop may still be changing size, so the click is repeated until it lands.
    eval "$(xdo getwindowgeometry --shell "$box")"
    wait_until 60 "a click on the message box's OK to end the show" click_ok_then_ended
    wait_for_end "closing the message box"
    [ "$status" -eq 1 ] || fail "exit status $status without OpenGL, not 1"
    echo "without OpenGL the show ended with status 1"
    expect_display_restored
    show_lines | grep -q "ChoosePixelFormat failed" && show_lines | grep -q "cannot create the OpenGL context" \
        || fail "expected the failed pixel format and context on stderr"
    show_lines
}

# Raises the box and clicks its OK button, then gives the show a second to end:
# false while it runs. The pointer is moved away first, as mousemove --sync waits
# for a motion that never comes when it is already there.
click_ok_then_ended() {
    xdo windowraise "$box" 2>/dev/null
    size=$(desktop_size)
    xdo mousemove 0 0
    xdo mousemove --sync $((${size%x*} / 2)) $((${size#*x} / 2 + HEIGHT / 2 - 26)) click 1
    sleep 1
    ! kill -0 "$show_pid" 2>/dev/null
}

find_error_box() {
    box=$(xdo search --name '^Error$' 2>/dev/null | head -n 1)
    [ -n "$box" ]
}

# One show time drawn by the Windows show and by the Linux capture: the same bytes.
same_frame_as_linux() {
    ms=$1
    step="the frame at $ms ms on Windows and on Linux"
    program_logs="$workdir/frame.log $workdir/capture.log"
    run_bounded 60 "halvekin-frame.exe $ms" env -C "$workdir" wine "$frame_exe" "$ms" "win-$ms.ppm" \
        >"$workdir/frame.log" 2>&1 || fail "halvekin-frame.exe did not draw $ms ms"
    run_bounded 60 "halvekin-capture --at $ms" env -C "$workdir" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
        "$capture" --at "$ms" --out linux/ >"$workdir/capture.log" 2>&1 || fail "halvekin-capture did not draw $ms ms"
    linux_png=$(printf '%s/linux/frame-%07d.png' "$workdir" "$ms")
    run_bounded 30 "ffmpeg" ffmpeg -loglevel error -y -i "$workdir/win-$ms.ppm" -f rawvideo -pix_fmt rgb24 "$workdir/win.rgb"
    run_bounded 30 "ffmpeg" ffmpeg -loglevel error -y -i "$linux_png" -f rawvideo -pix_fmt rgb24 "$workdir/linux.rgb"
    [ "$(wc -c <"$workdir/win.rgb")" -eq $((800 * 600 * 3)) ] || fail "the Windows frame at $ms ms is not 800x600"
    cmp -s "$workdir/win.rgb" "$workdir/linux.rgb" \
        || fail "the frame at $ms ms differs from Linux in $(cmp -l "$workdir/win.rgb" "$workdir/linux.rgb" | wc -l) bytes"
    echo "the frame at $ms ms is the same on Windows as on Linux"
}

open_desktop
cp "$music" "$workdir/music.mp3"
play_and_end_with Escape ""
rm "$workdir/music.mp3"
play_and_end_with ctrl+bracketleft "playing without music: music.mp3: cannot be read"
mkdir "$workdir/music.mp3"
play_and_end_with Escape "playing without music: music.mp3: is a directory"
rmdir "$workdir/music.mp3"
# The sculpture with its caption; the two-unit sea tunnel crossfading into the
# spark spin; the leaf tube under a burst of glitch lines.
for ms in 30000 123750 244800; do same_frame_as_linux "$ms"; done
program_logs=$workdir/show.log
open_desktop -extension GLX
fail_without_opengl
echo PASS
