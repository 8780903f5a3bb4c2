#!/usr/bin/env bash
# Renders the POV-Ray example on a SLURM cluster with README's commands: a
# job array of the frame lines, and a job after it for the final command.
# The cluster is the test's own, one node on 127.0.0.1: munged, slurmctld
# and slurmd with their key, settings, state and logs in the scratch
# folder, stopped at the end.  Every frame is pixel for pixel the serial
# render's and the final command runs once; a failed frame cancels the
# final job.  Skipped (status 77) without POV-Ray, ImageMagick, SLURM or
# munge, or where not root (slurmd starts jobs as their users).
#
#   slurm_test.sh PROGRAM EXAMPLE_DIR README
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "$0")/common.sh"
need_render
for tool in slurmctld slurmd sbatch sinfo scancel; do
	command -v "$tool" >/dev/null || skip "no $tool (Debian's slurm-wlm; .ci/run installs it)"
done
command -v munged >/dev/null || skip "no munged (Debian's munge; .ci/run installs it)"
[ "$(id -u)" -eq 0 ] || skip "slurmd runs jobs as their users only as root"

last=12
pids=()
batch serial 1 "$last"
run_readme "$scratch/serial" 120 "| sh -e" & pids+=($!)

cluster=$scratch/cluster
mkdir -p "$cluster/munge" "$cluster/state" "$cluster/spool"
chmod 700 "$cluster/munge"
head -c 1024 /dev/urandom >"$cluster/munge/munge.key"
chmod 600 "$cluster/munge/munge.key"
export SLURM_CONF=$cluster/slurm.conf
cat >"$SLURM_CONF" <<EOF
ClusterName=frames
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
AuthType=auth/munge
AuthInfo=socket=$cluster/munge/socket
CredType=cred/munge
StateSaveLocation=$cluster/state
SlurmdSpoolDir=$cluster/spool
SlurmctldPidFile=$cluster/slurmctld.pid
SlurmdPidFile=$cluster/slurmd.pid
SlurmctldLogFile=$cluster/slurmctld.log
SlurmdLogFile=$cluster/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MpiDefault=none
NodeName=frames1 NodeHostname=localhost NodeAddr=127.0.0.1 CPUs=$(nproc) State=UNKNOWN
PartitionName=frames Nodes=frames1 Default=YES MaxTime=10 State=UP
EOF
printf 'CgroupPlugin=cgroup/v1\nIgnoreSystemd=yes\n' >"$cluster/cgroup.conf"

munged --foreground --force --socket="$cluster/munge/socket" --key-file="$cluster/munge/munge.key" \
	--pid-file="$cluster/munge/pid" --seed-file="$cluster/munge/seed" 2>"$cluster/munge/log" &
stops+=("stop_pid $!")
slurmctld -D -f "$SLURM_CONF" >"$cluster/slurmctld.out" 2>&1 &
stops=("stop_pid $!" "${stops[@]}")
slurmd -D -N frames1 -f "$SLURM_CONF" >"$cluster/slurmd.out" 2>&1 &
# The jobs still there are cancelled, then the daemons stop, the node
# first and munge last.
stops=("scancel --quiet --user=root" "stop_pid $!" "${stops[@]}")
for ((tries = 0; tries < 300; tries++)); do
	[ "$(timeout 5 sinfo --noheader --format=%t 2>/dev/null)" = idle ] && break
	sleep 0.1
done
[ "$tries" -lt 300 ] ||
	fail "the cluster did not start: $(tail -3 "$cluster/slurmctld.log" "$cluster/slurmd.log")"
for pid in "${pids[@]}"; do
	wait "$pid" || fail "the serial render ended with status $?"
done

# README's two sbatch lines in a folder that the node sees, as every node
# would, and then the wait until the cluster has nothing left to run.
on_cluster() {
	local dir=$1 array final tries
	run_readme "$dir" 60 "> run.sh"
	array=$(readme "--array=1-") || return
	final=$(readme "--dependency=") || return
	(cd "$dir" && timeout 60 bash -c "$array && $final" >render.log 2>&1) || return
	for ((tries = 0; tries < 1800; tries++)); do
		[ -z "$(squeue --noheader)" ] && return
		sleep 0.1
	done
	fail "the cluster's jobs did not end: $(squeue)"
}
batch cluster-run 1 "$last"
log_final "$scratch/cluster-run"
batch cluster-failing 1 "$last"
log_final "$scratch/cluster-failing"
lose_scene "$scratch/cluster-failing" 5
on_cluster "$scratch/cluster-run" || fail "sbatch ended with status $?"
frames_match "$scratch/cluster-run" 1 "$last" "$scratch/serial"
[ "$(cat "$scratch/cluster-run/FINAL.LOG")" = ran ] || fail "the final job did not run once"

# A failed frame: the final job is cancelled, and the task's output says
# which frame failed; sbatch's own status is the submission's.
on_cluster "$scratch/cluster-failing" || fail "sbatch ended with status $?"
cat "$scratch"/cluster-failing/slurm-*_5.out >>"$scratch/cluster-failing/render.log"
failed_at "$scratch/cluster-failing" 5
echo "a one-node SLURM cluster rendered the serial frames in a job array;" \
	"the final job ran once after them, and not after a failed frame"
