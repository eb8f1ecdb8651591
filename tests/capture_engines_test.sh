#!/bin/sh
# The parts of a capture run by the engines a user runs them on, and joined: GNU
# parallel on this machine, and a Slurm cluster of one node (slurmctld, slurmd and
# munged on 127.0.0.1, everything in a temporary folder) running the parts as a job
# array and the join as a job that depends on it. Both joins must hold exactly the
# frames of the whole capture. On the way out, whatever happened (a failure, Ctrl+C,
# SIGTERM), the jobs are cancelled and their steps waited for, and then the daemons
# are stopped by their PIDs: a step left running would outlive its slurmd, its
# folder gone, deaf to SIGTERM. Every wait is bounded, all of them together below the
# test's CTest timeout, and a failure names its step.
# Needs root: slurmd runs the jobs as their user, and munged runs as munge.
# Usage: capture_engines_test.sh HALVEKIN_CAPTURE
set -eu

tool=$(realpath "$1")
# 12 frames in 5 parts: the parts start at frames 2, 4, 7 and 9, between milliseconds.
stretch="--from 1000 --to 1400 --fps 30 --lossless"
parts=5

step="checking what the test needs"
say() { echo "capture_engines: $*"; }
fail() {
    say "$step: $*" >&2
    exit 1
}
if [ "$(id -u)" -ne 0 ]; then
    say "skipped: Slurm's daemons need root"
    exit 77
fi
for program in parallel slurmctld slurmd sbatch scontrol sinfo munged mungekey munge unmunge setpriv ffmpeg timeout; do
    command -v "$program" >/dev/null || fail "$program is not installed (./build.sh test installs it)"
done

work=$(mktemp -d /tmp/halvekin-engines-XXXXXX)
munged_pid= ctld_pid= slurmd_pid= jobs=

# Ends a daemon by its PID: TERM, a bounded wait for it to go, then KILL.
stop_pid() {
    [ -n "$1" ] && kill -0 "$1" 2>/dev/null || return 0
    kill -TERM "$1" 2>/dev/null || true
    i=0
    while kill -0 "$1" 2>/dev/null && [ $i -lt 100 ]; do
        sleep 0.1
        i=$((i + 1))
    done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
# Cancels the jobs submitted and waits, at most a minute, until the cluster has
# none left (a cancelled job stays until each of its steps has ended) and no step
# runs (this cluster's are the machine's only ones, as the test runs them).
stop_jobs() {
    [ -n "$jobs" ] || return 0
    # shellcheck disable=SC2086
    SLURM_CONF=$work/slurm.conf timeout 10 scancel $jobs >/dev/null 2>&1 || true
    pattern="^slurmstepd: \["
    i=0
    while [ $i -lt 600 ]; do
        left=$(SLURM_CONF=$work/slurm.conf timeout 10 squeue -h -o %i 2>/dev/null || echo unknown)
        [ -z "$left" ] && ! pgrep -f "$pattern" >/dev/null && return 0
        sleep 0.1
        i=$((i + 1))
    done
    say "jobs or steps still there after a minute: ${left:-none}; $(pgrep -af "$pattern" | tr '\n' ' ')" >&2
}
finish() {
    status=$?
    if [ $status -ne 0 ]; then
        for log in slurmctld.log slurmd.log munge/munged.log part-*.out join.out; do
            [ -s "$work/$log" ] && { echo "--- last lines of $log"; tail -n 15 "$work/$log"; }
        done
        say "FAILED at: $step" >&2
    fi
    if [ -n "$ctld_pid" ] && kill -0 "$ctld_pid" 2>/dev/null; then
        stop_jobs
        SLURM_CONF=$work/slurm.conf timeout 10 scontrol shutdown >/dev/null 2>&1 || true
    fi
    stop_pid "$slurmd_pid"
    stop_pid "$ctld_pid"
    stop_pid "$munged_pid"
    rm -rf "$work"
    exit $status
}
trap finish EXIT
trap 'exit 130' INT TERM
trap 'exit 129' HUP

# Waits until the command line in $1 succeeds, at most $2 tenths of a second, while
# the daemon $3 (a PID, or empty) still runs.
wait_until() {
    i=0
    until eval "$1" >/dev/null 2>&1; do
        [ -z "${3:-}" ] || kill -0 "$3" 2>/dev/null || fail "the daemon ended"
        [ $i -lt "$2" ] || fail "gave up after $(($2 / 10)) s"
        sleep 0.1
        i=$((i + 1))
    done
}

# Every frame's hash, decoded to RGB.
hashes() {
    ffmpeg -v error -i "$1" -map 0:v -pix_fmt rgb24 -f framemd5 - | grep -v '^#' | awk '{print $NF}'
}
same_frames() {
    hashes "$1" >"$1.hashes"
    [ "$(wc -l <"$1.hashes")" -eq 12 ] || fail "$1 holds $(wc -l <"$1.hashes") frames, not 12"
    cmp -s whole.mkv.hashes "$1.hashes" || fail "$1's frames differ from the whole capture's"
}

cd "$work"
step="the whole capture"
ffmpeg -loglevel error -f lavfi -i sine=frequency=330:duration=3 -ac 2 -ar 44100 -c:a libmp3lame music.mp3
# shellcheck disable=SC2086
timeout 120 "$tool" $stretch --out whole.mkv >/dev/null 2>whole.err || fail "$(tail -n 1 whole.err)"
hashes whole.mkv >whole.mkv.hashes

step="GNU parallel running $parts parts, two at a time"
# shellcheck disable=SC2086
timeout 150 parallel --will-cite -j2 --halt now,fail=1 "$tool" $stretch --part {}/$parts --out parallel/ \
    ::: $(seq 0 $((parts - 1))) >parallel.log 2>&1 || fail "$(tail -n 3 parallel.log)"
step="joining GNU parallel's parts"
timeout 60 "$tool" --join parallel/ --out parallel.mkv >/dev/null 2>join.err || fail "$(tail -n 1 join.err)"
same_frames parallel.mkv
say "GNU parallel: $parts parts joined, the frames of the whole capture"

step="starting munged as the munge user"
mkdir -p munge state spool
chmod 755 "$work"
mungekey -c -k munge/munge.key
chown -R munge:munge munge
chmod 755 munge # every user reaches the socket; the key stays the munge user's (0600)
setpriv --reuid=munge --regid=munge --clear-groups munged -F --key-file="$work/munge/munge.key" \
    --socket="$work/munge/munge.socket" --pid-file="$work/munge/munged.pid" --log-file="$work/munge/munged.log" \
    --seed-file="$work/munge/munged.seed" 2>/dev/null &
munged_pid=$!
wait_until "munge -n -S '$work/munge/munge.socket' | unmunge -S '$work/munge/munge.socket'" 100 "$munged_pid"

step="starting slurmctld and slurmd on 127.0.0.1"
cat >slurm.conf <<EOF
ClusterName=halvekin
SlurmctldHost=$(hostname -s)(127.0.0.1)
SlurmUser=root
SlurmctldPort=26817
SlurmdPort=26818
AuthType=auth/munge
AuthInfo=socket=$work/munge/munge.socket
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ReturnToService=2
NodeName=halvekin-node NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=capture Nodes=halvekin-node Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF="$work/slurm.conf"
slurmctld -D -i >/dev/null 2>&1 &
ctld_pid=$!
slurmd -D -N halvekin-node >/dev/null 2>&1 &
slurmd_pid=$!
wait_until "scontrol ping | grep -q UP" 300 "$ctld_pid"
wait_until "sinfo -h -n halvekin-node -o %t | grep -q idle" 300 "$slurmd_pid"

step="Slurm running $parts parts as a job array and the join after it"
cat >part.sh <<EOF
#!/bin/sh
exec "$tool" $stretch --part "\$SLURM_ARRAY_TASK_ID/$parts" --out slurm/
EOF
array=$(sbatch --parsable --array=0-$((parts - 1)) --chdir="$work" --output="$work/part-%a.out" part.sh)
jobs=$array
join=$(sbatch --parsable --dependency=afterok:"$array" --kill-on-invalid-dep=yes --chdir="$work" \
    --output="$work/join.out" --wrap "'$tool' --join slurm/ --out slurm.mkv")
jobs="$array $join"
say "Slurm: job array $array and join $join submitted"
# The join ends, or is cancelled when a part failed (its dependency can then never
# be met). Polled rather than sbatch --wait, whose own polling grows to seconds.
wait_until "scontrol show job $join | grep -qE 'JobState=(COMPLETED|FAILED|CANCELLED|TIMEOUT|NODE_FAIL|OUT_OF_MEMORY)'" \
    1500 "$ctld_pid"
state=$(scontrol show job "$join" | grep -o 'JobState=[A-Z_]*')
[ "$state" = JobState=COMPLETED ] || fail "the join job ended with $state (the parts' and the join's output below)"
step="comparing Slurm's join with the whole capture"
same_frames slurm.mkv
say "Slurm: a job array of $parts parts and a dependent join, the frames of the whole capture"
step="stopping the daemons"
