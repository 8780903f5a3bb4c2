#!/usr/bin/env bash
# Renders the POV-Ray example on two machines with README's GNU parallel
# over ssh command: two OpenSSH servers of the test's own on 127.0.0.1,
# each with a work folder of its own and a key made for the test.  Every
# frame comes back pixel for pixel the serial render's, both machines
# rendered some, nothing is left in their folders, and the final command
# runs once, here.  Skipped (status 77) without POV-Ray, ImageMagick, GNU
# parallel, rsync or sshd.
#
#   ssh_test.sh PROGRAM EXAMPLE_DIR README
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "$0")/common.sh"
need_render
parallel --version 2>/dev/null | grep -q 'GNU parallel' ||
	skip "no GNU parallel (Debian's parallel; .ci/run installs it)"
command -v rsync >/dev/null || skip "no rsync (Debian's rsync; .ci/run installs it)"
# shellcheck source-path=SCRIPTDIR source=../../tools/loopback-ssh.sh
. "$tools/loopback-ssh.sh"

stops+=(loopback_ssh_stop)
loopback_ssh_start "$scratch" alpha beta || fail "the ssh servers did not start"

last=12
batch serial 1 "$last"
run_readme "$scratch/serial" 120 "| sh -e" || fail "the serial render ended with status $?"

dir=$scratch/machines
batch machines 1 "$last"
log_final "$dir"
printf '%s\n' 4/alpha 4/beta >"$dir/hosts"
run_readme "$dir" 60 "> run.sh"
status=0
PARALLEL_SSH="ssh -F $ssh_config" run_readme "$dir" 180 "--sshloginfile" || status=$?
[ "$status" -eq 0 ] || { log_tail "$dir"; fail "the render over ssh ended with status $status"; }
frames_match "$dir" 1 "$last" "$scratch/serial"
[ "$(cat "$dir/FINAL.LOG")" = ran ] || fail "the final command did not run once, here"
for name in alpha beta; do
	grep -q "^[0-9]*	$name	" "$dir/frames.log" || fail "$name rendered no frame"
	left=$(find "$scratch/$name" -mindepth 1 | head -3)
	[ -z "$left" ] || fail "$name keeps what the render sent or made: $left"
done
echo "two ssh machines rendered the serial frames, brought back; the final command ran once, here"
