#!/bin/sh
# Draws the soundtrack's spectrogram (SoX: 0 to 400 s across, 0 to 8 kHz up), with
# the show's scene changes marked by white lines and a time axis under it, into a
# JPEG small enough to keep beside the README:
#   tools/music/spectrogram.sh build/tools/halvekin-compose-music build/music.mp3 docs/music-spectrogram.jpg
# Needs ffmpeg, SoX, ImageMagick and the DejaVu font (ffmpeg's own showspectrumpic takes half an hour
# for 400 s).
set -eu
if [ $# -ne 3 ]; then
    echo "usage: $0 COMPOSE-MUSIC MUSIC.mp3 OUT.jpg" >&2
    exit 2
fi
composer=$1 music=$2 out=$3
width=1600 height=400 seconds=400 axis=24
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ffmpeg -loglevel error -i "$music" -f s16le -ac 1 -ar 16000 - |
    sox -t raw -r 16000 -e signed -b 16 -c 1 - -n spectrogram -x "$width" -d "$seconds" -y "$((height + 1))" -r \
        -o "$work/spectrum.png"

# A line at each scene change, a tick and a label every 50 s on the axis below.
marks=$("$composer" --scene-changes | awk -v w="$width" -v h="$height" -v s="$seconds" \
    '{ x = $1 / s * w; printf "line %.1f,0 %.1f,%d ", x, x, h - 1 }')
ticks=$(awk -v w="$width" -v h="$height" -v s="$seconds" 'BEGIN {
    for (t = 0; t <= s; t += 50) { x = t / s * w; if (x >= w) x = w - 1; printf "line %.1f,%d %.1f,%d ", x, h, x, h + 6 } }')
labels=$(awk -v w="$width" -v h="$height" -v s="$seconds" 'BEGIN {
    for (t = 0; t < s; t += 50) printf "text %.1f,%d \"%d s\" ", t / s * w + 3, h + 19, t }')

convert "$work/spectrum.png" -background black -extent "${width}x$((height + axis))" \
    -fill none -stroke white -strokewidth 1 -draw "$marks" -draw "$ticks" \
    -stroke none -fill white -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -pointsize 14 -draw "$labels" \
    -quality 85 "$out"
