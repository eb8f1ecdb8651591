#!/bin/sh
# The folders of src/ are layers, bottom first; a file may include its own layer and
# the layers below it, never one above. Prints every include that points up and
# fails when there is one.
set -u
src=$1
layers="command_line platform state assets render scenes show host"

rank() {
    i=0
    for l in $layers; do
        [ "$l" = "$1" ] && { echo $i; return; }
        i=$((i + 1))
    done
    echo -1
}

status=0
for file in $(cd "$src" && find . -name '*.h' -o -name '*.cpp' -o -name '*.S*' | sed 's|^\./||' | sort); do
    own=${file%%/*}
    own_rank=$(rank "$own")
    if [ "$own_rank" -lt 0 ]; then
        echo "$file: folder $own is not a layer (layers: $layers)"
        status=1
        continue
    fi
    for included in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$src/$file"); do
        case $included in */*) ;; *) continue ;; esac
        target=${included%%/*}
        target_rank=$(rank "$target")
        [ "$target_rank" -lt 0 ] && continue # not one of ours
        if [ "$target_rank" -gt "$own_rank" ]; then
            echo "$file includes $included: $own may not depend on $target (layers, bottom first: $layers)"
            status=1
        fi
    done
done
[ $status -eq 0 ] && echo "every include between the folders of src/ points down: $layers"
exit $status
