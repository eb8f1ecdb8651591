#!/bin/sh
# Every benchmark of the show in one run, its figures side by side: start-up
# against its floor, and the show's own from exec to its loading picture and first
# frame, on Xvfb and offscreen, with and without its rehearsal; a 10-second stretch
# at 60 fps captured into an MP4 and into PNGs (rendering, encoding, the whole and
# the real-time factor); then every entry of the scene schedule (median, worst and
# worst / median frame). Nothing here passes or fails on a figure.
#   benchmarks.sh BUILD_DIR
set -eu
build=$(realpath "$1")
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
