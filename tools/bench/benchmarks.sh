#!/bin/sh
# Every benchmark of the show in one run, its figures side by side: start-up
# against its floor, and the show's own from exec to its loading picture and first
# frame, on Xvfb and offscreen, with and without its rehearsal; a 10-second stretch
# at 60 fps captured into an MP4 and into PNGs (rendering, encoding, the whole and
# the real-time factor); then every entry of the scene schedule (median, worst and
# worst / median frame); with the web page's folder, the page's figures from the
# click to its first frame in headless Chromium (scales 1 and 2, fast 4G). Nothing
# here passes or fails on a figure.
#   benchmarks.sh BUILD_DIR [WEB_SITE_DIR]
set -eu
build=$(realpath "$1")
site=${2:+$(realpath "$2")}
web_tests=$(realpath "$(dirname "$0")/../../tests/web")
tools=$build/tools
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
cp "$build/music.mp3" "$workdir/music.mp3"
cd "$workdir"

echo "== start-up"
"$tools/halvekin-bench-startup" --runs 15

echo
echo "== capture: show 0 ... 10 s at 60 fps"
"$tools/halvekin-capture" --from 0 --to 10000 --fps 60 --out clip.mp4 --timing 2>/dev/null
"$tools/halvekin-capture" --from 0 --to 10000 --fps 60 --out frames/ --timing 2>/dev/null

echo
echo "== scenes: the whole show at 10 fps"
"$tools/halvekin-capture" --bench --fps 10 2>/dev/null

if [ -n "$site" ]; then
    echo
    echo "== the page: from the click to the first frame"
    (cd "$web_tests" && node startup_figures.mjs "$site")
fi
