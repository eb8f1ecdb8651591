#!/bin/sh
# The show timed on a virtual display for a few seconds by show_on_display.sh: the
# preloaded present clock logs the start-up (exec to the loading picture and to the
# first frame) and the frames presented after the show clock starts,
# with show times that start at the show's first frames (not at the program's
# start) and rise frame by frame; the table puts them under the caustic sea with
# processor times beside them. halvekin-frame-times refuses a malformed log,
# naming its line. An installed halvekin-bench-startup (cmake --install) times
# the installed show from exec with the installed present clock, and a figure it
# cannot take fails it with one line naming what is missing.
#   show_on_display_test.sh BUILD_DIR SCRIPT
set -u
build=$1
script=$2
workdir=$(mktemp -d)
trap 'rm -rf "$workdir"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# --help prints the usage line; no argument, or a folder without the show, gives
# one line naming what is missing and status 2.
"$script" --help >"$workdir/help.txt" 2>&1 && [ "$(head -n 1 "$workdir/help.txt")" = \
    "usage: show_on_display.sh BUILD_DIR [SECONDS [LOG]]" ] || fail "--help: $(cat "$workdir/help.txt")"
for args in "" "$workdir"; do
    # shellcheck disable=SC2086
    "$script" $args >"$workdir/out.txt" 2>"$workdir/err.txt"
    status=$?
    [ "$status" -eq 2 ] && [ ! -s "$workdir/out.txt" ] && [ "$(wc -l <"$workdir/err.txt")" -eq 1 ] \
        && grep -q "^show_on_display.sh: .*; usage: show_on_display.sh BUILD_DIR" "$workdir/err.txt" \
        || fail "'$args': status $status, $(cat "$workdir/err.txt")"
done
echo "--help, no argument and a folder without the show: the usage line"

"$script" "$build" 8 "$workdir/frames.tsv" >"$workdir/table.txt" 2>"$workdir/err.txt" \
    || fail "show_on_display.sh failed: $(cat "$workdir/err.txt")"
# The start-up line: from the process's start to the loading picture, then to the
# first frame, later.
start_up=$(head -n 1 "$workdir/frames.tsv")
echo "$start_up" | awk '{ exit !($0 ~ /^# from exec: loading picture [0-9.]+ ms, first frame [0-9.]+ ms$/ && $6 > 0 && $10 > $6) }' \
    || fail "no start-up line in the log: $start_up"
grep -q "^from exec: the loading picture after [0-9]* ms, the first frame after [0-9]* ms$" "$workdir/table.txt" \
    || fail "the table does not give the start-up: $(head -n 2 "$workdir/table.txt")"
echo "$start_up"
tail -n +2 "$workdir/frames.tsv" >"$workdir/rows.tsv"
[ "$(head -n 1 "$workdir/rows.tsv")" = "$(printf 'show_ms\tframe_ms\tcpu_ms\tminor_faults\tmajor_faults')" ] \
    || fail "no header in the log"
summary=$(awk -F '\t' 'NR == 2 { first = $1 }
    NR > 1 { if ($1 <= last && NR > 2 || $2 <= 0 || $3 < 0 || $4 !~ /^[0-9]+$/ || $5 !~ /^[0-9]+$/) bad = NR + 1; last = $1; n++ }
    END { print n + 0, first + 0, last + 0, bad + 0 }' "$workdir/rows.tsv")
read -r frames first last bad <<END
$summary
END
[ "$bad" -eq 0 ] || fail "line $bad of the log: show time not rising, or a frame without its times and faults"
[ "$frames" -ge 30 ] || fail "only $frames frames logged"
# Start-up takes well over a second before the clock starts.
[ "$first" -lt 1000 ] || fail "the first logged frame is at $first ms: the clock's start was taken too early"
echo "present clock: $frames frames, show times $first ... $last ms, rising"
grep -q "cpu worst/median$" "$workdir/table.txt" && grep -q "^caustic_sea  *$first-$last  *$frames " "$workdir/table.txt" \
    || fail "no caustic_sea row of $frames frames in the table: $(cat "$workdir/table.txt")"
echo "the table: $(grep "^caustic_sea" "$workdir/table.txt")"

# A program that presents nothing, run with the same preload (a wrapper around the
# show, say), leaves an existing log as it is.
cp "$workdir/frames.tsv" "$workdir/kept.tsv"
LD_PRELOAD="$build/tools/libhalvekin-present-clock.so" HALVEKIN_PRESENT_LOG="$workdir/kept.tsv" true
cmp -s "$workdir/frames.tsv" "$workdir/kept.tsv" || fail "a program that presented nothing overwrote the log"
echo "a program that presented nothing left the log alone"

printf 'show_ms\tframe_ms\n5\t6.0\nfive\t6.0\n' >"$workdir/bad.tsv"
"$build/tools/halvekin-frame-times" "$workdir/bad.tsv" >"$workdir/out.txt" 2>"$workdir/err.txt"
status=$?
[ "$status" -eq 1 ] && [ "$(wc -l <"$workdir/err.txt")" -eq 1 ] && grep -q "bad.tsv:3: expected show ms" "$workdir/err.txt" \
    && [ ! -s "$workdir/out.txt" ] || fail "a malformed log: status $status, $(cat "$workdir/err.txt")"
echo "a malformed log: $(cat "$workdir/err.txt")"

# The installed layout (bin/, libexec/halvekin/): the installed show timed from exec;
# without the present clock, or without Xvfb, one line naming it and status 1.
prefix="$workdir/installed"
cmake --install "$build" --prefix "$prefix" >"$workdir/install.log" 2>&1 || fail "cmake --install: $(cat "$workdir/install.log")"
clock="$prefix/libexec/halvekin/libhalvekin-present-clock.so"
mkdir "$workdir/no-xvfb"
while IFS='|' read -r what path expected; do
    [ "$what" = "without the present clock" ] && mv "$clock" "$workdir/clock.so"
    env PATH="$path" "$prefix/bin/halvekin-bench-startup" --runs 1 --exec-runs 1 \
        >"$workdir/bench.out" 2>"$workdir/bench.err"
    status=$?
    [ -f "$workdir/clock.so" ] && mv "$workdir/clock.so" "$clock"
    if [ -z "$expected" ]; then
        [ "$status" -eq 0 ] && [ ! -s "$workdir/bench.err" ] \
            && grep -q "^from exec ($prefix/bin/halvekin, " "$workdir/bench.out" \
            && [ "$(grep -c '^  [a-z, ]* [0-9]* ms  *[0-9]* ms$' "$workdir/bench.out")" -eq 4 ] \
            || fail "installed bench, $what: status $status, $(cat "$workdir/bench.out" "$workdir/bench.err")"
        echo "installed bench, $what: $(grep -A 2 '^from exec' "$workdir/bench.out" | tail -n 1)"
    else
        [ "$status" -eq 1 ] && [ "$(cat "$workdir/bench.err")" = "halvekin-bench-startup: $expected" ] \
            || fail "installed bench, $what: status $status, '$(cat "$workdir/bench.err")', not '$expected'"
        echo "installed bench, $what: $(cat "$workdir/bench.err")"
    fi
done <<END
as installed|$PATH|
without the present clock|$PATH|cannot time the show from exec: no present clock at $clock
without Xvfb on the PATH|$workdir/no-xvfb|cannot time the show from exec: cannot start Xvfb: No such file or directory
END
