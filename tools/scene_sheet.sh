#!/bin/sh
# The contact sheet of the show, as docs/scenes.jpg is made: every scene at the
# middle of its window, labelled with its name. halvekin-capture draws the frames
# and names their scenes (--middles --stats); ImageMagick's montage lays them out.
#   tools/scene_sheet.sh build/tools/halvekin-capture docs/scenes.jpg
set -eu
if [ $# -ne 2 ]; then
    echo "usage: tools/scene_sheet.sh HALVEKIN_CAPTURE OUT.jpg" >&2
    exit 2
fi
capture=$1
out=$2
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
"$capture" --middles --stats --out "$frames/" >"$frames/stats"

# The rows of --stats: show ms, clipped %, luma %, then the scene's name.
set --
while read -r ms clipped luma name; do
    set -- "$@" -label "$name" "$frames/frame-$(printf %07d "$ms").png"
done <<ROWS
$(awk '/^ *[0-9]+ +[0-9.]+ +[0-9.]+ +[a-z]/' "$frames/stats")
ROWS
montage "$@" -tile 5x -geometry 256x192+3+3 -background black -fill white \
    -font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf -pointsize 13 \
    -quality 82 "$out"
echo "tools/scene_sheet.sh: $(($# / 3)) scenes into $out"
