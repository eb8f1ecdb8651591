#!/bin/sh
# A build with -DHALVEKIN_CONTENT_DIR embeds the user's own resources once they pass
# halvekin-archive verify, and stops with the entry and offset when they do not.
set -u
source_dir=$(realpath "$1")
content=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

mkdir "$work/mine"
cp "$content/textures.bin" "$content/meshes.bin" "$content/loading.bmp" "$work/mine/"
# Unoptimised: what is checked is which resources the build embeds, and the archive
# tool it builds for that compiles in a third of the time.
cmake -G Ninja -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=OFF \
    -DHALVEKIN_CONTENT_DIR="$work/mine" >/dev/null || fail "configure"
cmake --build "$work/build" --target halvekin_content >"$work/good.log" 2>&1 || { cat "$work/good.log"; fail "valid content refused"; }
cmp -s "$work/build/content/meshes.bin" "$content/meshes.bin" || fail "the user's meshes were not the ones embedded"
echo "valid content accepted"

truncate -s -10 "$work/mine/meshes.bin"
if cmake --build "$work/build" --target halvekin_content >"$work/bad.log" 2>&1; then
    fail "a truncated meshes.bin was accepted"
fi
grep -q 'entry "KORONA": blob of 23353 bytes runs past the end of the file' "$work/bad.log" \
    || { cat "$work/bad.log"; fail "no message naming the entry"; }
echo "truncated content refused with the entry and offset"
echo PASS
