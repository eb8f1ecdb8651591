#!/bin/sh
# The engines test ended by SIGTERM while Slurm runs the parts' job array: it
# cancels the jobs and waits for their steps before it stops the daemons, so that
# no slurmstepd outlives them (parent 1, its folder gone, deaf to SIGTERM). Every
# wait is bounded; a step left behind is killed by its PID after the verdict.
# Usage: capture_engines_interrupted_test.sh CAPTURE_ENGINES_TEST HALVEKIN_CAPTURE
set -u

steps() { pgrep -f '^slurmstepd: \[' || true; }
if [ "$(id -u)" -ne 0 ]; then
    echo "capture_engines_interrupted: skipped: Slurm's daemons need root"
    exit 77
fi
[ -z "$(steps)" ] || { echo "capture_engines_interrupted: skipped: Slurm steps already run here"; exit 77; }
log=$(mktemp /tmp/halvekin-engines-interrupted-XXXXXX)
trap 'rm -f "$log"' EXIT
"$1" "$2" >"$log" 2>&1 &
engines=$!
i=0
until [ -n "$(steps)" ]; do
    if ! kill -0 "$engines" 2>/dev/null; then
        wait "$engines"
        status=$?
        [ $status -eq 77 ] && exit 77
        cat "$log"
        echo "capture_engines_interrupted: the engines test ended ($status) before its job array ran"
        exit 1
    fi
    if [ $i -ge 3000 ]; then
        kill -TERM "$engines"
        wait "$engines"
        echo "capture_engines_interrupted: no job array ran after 300 s"
        exit 1
    fi
    sleep 0.1
    i=$((i + 1))
done
kill -TERM "$engines"
wait "$engines"
left=$(steps)
if [ -n "$left" ]; then
    cat "$log"
    echo "capture_engines_interrupted: steps left running after the engines test ended: $(pgrep -af '^slurmstepd: \[' | tr '\n' ' ')"
    for pid in $left; do kill -KILL "$pid" 2>/dev/null; done
    exit 1
fi
echo "capture_engines_interrupted: ended while its job array ran, the engines test left no step running"
