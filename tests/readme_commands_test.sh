#!/bin/sh
# The README's commands as a reader runs them, taken from README.md's code blocks
# (```sh), so that this test follows the README. Every block is named in the
# table below: run, or left out with the reason (a display, other machines, a
# cluster, a long build); a block the table does not know fails the test, so a
# new command in the README is either run here or left out on purpose.
#
# The blocks run one after the other in one shell, as in one terminal, each from
# the top of a folder laid out as the repository is after ./build.sh play (its
# build/ the build given, its tools/ the sources' own, a docs/ of its own), with
# build/tools on the PATH as the installed package puts the tools on it. Stretches
# are cut to their first 300 ms (18 frames at 60 fps, enough for 16 parts; a
# scene's stretch, 525 frames, took most of its block), the only change made to a
# command. Each block's outputs are then checked: there, and of the size the
# README promises.
#   readme_commands_test.sh SOURCE_DIR BUILD_DIR
set -eu
source_dir=$(realpath "$1")
build=$(realpath "$2")
readme=$source_dir/README.md

work=$(mktemp -d /tmp/halvekin-readme-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "readme_commands: $*" >&2
    exit 1
}

# What a block needs, how it runs and what it must leave, by a string only it
# holds: KEY | run, or skip: WHY | what it needs on the PATH | the outputs it must
# leave (FILE or FILE:WxH), or a line it must print ("says:TEXT").
rules='./build.sh play|skip: the set-up itself: this test runs in the build it made||
tools/scene_sheet.sh|run|montage|docs/scenes.jpg
build/tools/halvekin-view|skip: the viewer needs a display (view_end_to_end runs it there)||
--out show-1080p.mp4|run|ffmpeg|build/show-1080p.mp4:1920x1080 build/show-4k.mp4:3840x2160 build/liquid_sprites.mp4:800x600 build/still.png:800x600
--out show.mp4|run|ffmpeg|build/show.mp4:3840x2160 build/frames/frame-0266000.png:800x600
opts=|run|ffmpeg|parts/part-00-of-16.mkv:3840x2160 parts/part-15-of-16.manifest show-4k.mp4:3840x2160
parallel -j2 --halt|run|parallel ffmpeg|show-4k.mp4:3840x2160
parallel -j2 --joblog|run|parallel ffmpeg|parts.log
parallel -S|skip: needs other machines over ssh||
cat >part.sh|skip: needs a Slurm cluster (capture_engines runs the parts under a Slurm of one node)||
for v in whole.mkv joined.mkv|run|ffmpeg|says:the same frames
./build.sh web|skip: builds the page with emscripten (./build.sh test serves it to Chromium in its web stage)||
HALVEKIN_REGENERATE_GOLDEN|skip: writes the pinned pictures anew, on purpose only||'

# Changes made to a block's text before it runs: FROM | TO, each with its reason.
#   the whole show (hours at 4K) and a scene's stretch cut to their first 300 ms;
#   the parts the README leaves out between part 0 and part 15, run.
# shellcheck disable=SC2016 # the text of commands, expanded where they run
edits='--to 400001|--to 301
--from 43751 --to 52501|--from 43751 --to 44052
^\.\.\.$|for k in $(seq 1 14); do halvekin-capture $opts --part $k/16 --out parts/; done'

# README.md's sh blocks, one file each, in order.
mkdir "$work/blocks"
awk -v dir="$work/blocks" '
    /^```sh$/ { n += 1; file = sprintf("%s/%02d.sh", dir, n); inside = 1; printf "" >file; next }
    /^```$/ && inside { inside = 0; close(file); next }
    inside { print >>file }' "$readme"
[ -n "$(ls "$work/blocks")" ] || fail "no sh code blocks in $readme"

# The repository as ./build.sh play leaves it, in a folder of its own: build/ holds
# links to the build's files, so that what the commands write stays here.
root=$work/repo
mkdir -p "$root/build" "$root/docs"
ln -s "$source_dir/tools" "$root/tools"
for entry in "$build"/*; do ln -s "$entry" "$root/build/"; done

# The session: every block in order, each announced, run from the top, its
# outputs checked right after it.
session=$work/session.sh
cat >"$session" <<EOF
set -e
export PATH="$root/build/tools:\$PATH"
root=$root
EOF
cat >>"$session" <<'EOF'
# What the comparing block reads: a whole lossless capture and the same joined from
# four parts.
fixtures() {
    halvekin-capture --from 0 --to 301 --lossless --out whole.mkv >/dev/null
    for k in 0 1 2 3; do halvekin-capture --from 0 --to 301 --lossless --part $k/4 --out whole-parts/ >/dev/null; done
    halvekin-capture --join whole-parts/ --out joined.mkv >/dev/null
}
# FILE or FILE:WxH must exist, not empty, and be a picture of that size.
expect_output() {
    file=${1%%:*}
    [ -s "$root/$file" ] || { echo "readme_commands: $file was not written" >&2; exit 1; }
    case "$1" in *:*) ;; *) return 0 ;; esac
    size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0:s=x "$root/$file")
    [ "$size" = "${1#*:}" ] || { echo "readme_commands: $file is $size, not ${1#*:}" >&2; exit 1; }
}
EOF

ran=0 left_out=0
for block in "$work/blocks"/*.sh; do
    first=$(grep -v '^cd ' "$block" | head -n 1)
    rule=$(printf '%s\n' "$rules" | while IFS='|' read -r key action needs outputs; do
        grep -qF -- "$key" "$block" && { printf '%s|%s|%s\n' "$action" "$needs" "$outputs"; break; }
    done)
    [ -n "$rule" ] || fail "README.md has a code block this test does not know (add it to the rules): $first"
    action=${rule%%|*}
    rest=${rule#*|}
    needs=${rest%%|*}
    outputs=${rest#*|}
    missing=
    for program in $needs; do command -v "$program" >/dev/null || missing="$missing $program"; done
    case "$action" in
        skip:*)
            echo "not run: $first (${action#skip: })"
            left_out=$((left_out + 1))
            continue ;;
    esac
    if [ -n "$missing" ]; then
        echo "not run: $first (not installed:$missing)"
        left_out=$((left_out + 1))
        continue
    fi
    text=$(cat "$block")
    edited=$(printf '%s\n' "$text" | while IFS= read -r line; do
        printf '%s\n' "$edits" | {
            while IFS='|' read -r from to; do
                line=$(printf '%s\n' "$line" | sed "s/$from/$(printf '%s' "$to" | sed 's/[\/&]/\\&/g')/g")
            done
            printf '%s\n' "$line"
        }
    done)
    {
        echo "cd \"\$root\"; echo '== README: $(printf '%s' "$first" | tr -d "'")'"
        case "$text" in *whole.mkv*) echo "fixtures" ;; esac
        says=
        case "$outputs" in says:*) says=${outputs#says:} outputs= ;; esac
        # shellcheck disable=SC2016 # lines of the session, expanded where it runs
        if [ -n "$says" ]; then
            printf '{\n%s\n} | tee "$root/said"\n' "$edited"
            printf 'grep -qx "%s" "$root/said" || { echo "readme_commands: it did not say \\"%s\\"" >&2; exit 1; }\n' \
                "$says" "$says"
        else
            printf '%s\n' "$edited"
        fi
        for output in $outputs; do echo "expect_output '$output'"; done
    } >>"$session"
    ran=$((ran + 1))
done

echo "running $ran of README.md's blocks ($left_out left out)"
sh "$session" || fail "a README command failed (the last '== README' line above names its block)"
echo "readme_commands: every block run passed"
