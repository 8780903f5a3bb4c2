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
sshd=/usr/sbin/sshd
[ -x "$sshd" ] || skip "no $sshd (Debian's openssh-server; .ci/run installs it)"
# sshd keeps its unprivileged half in this folder, which its package's
# service makes at start.
if [ ! -d /run/sshd ]; then
	[ "$(id -u)" -eq 0 ] || skip "sshd needs /run/sshd, which only root may make here"
	mkdir -p /run/sshd
fi

last=12
pids=()
batch serial 1 "$last"
run_readme "$scratch/serial" 120 "| sh -e" & pids+=($!)

keys=$scratch/keys
mkdir "$keys"
ssh-keygen -q -t ed25519 -N '' -C framewright-test -f "$keys/host"
ssh-keygen -q -t ed25519 -N '' -C framewright-test -f "$keys/user"
# The client's settings: each machine at its port (added below, before
# these), the test's key, and one connection a machine for all its logins,
# as docs/rendering.md advises.
config=$scratch/ssh_config
cat >"$keys/common" <<EOF
Host *
	HostName 127.0.0.1
	IdentityFile $keys/user
	IdentitiesOnly yes
	UserKnownHostsFile $keys/known_hosts
	StrictHostKeyChecking accept-new
	BatchMode yes
	ConnectTimeout 5
	LogLevel ERROR
	ControlMaster auto
	ControlPath $keys/%C
	ControlPersist 30
EOF
free_port() {
	python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
# A machine: its folder, which its logins start in (the key's forced
# command) and which is their home, and its server on a port of its own.
machine() {
	local name=$1 home=$scratch/$1 port
	mkdir "$home"
	# shellcheck disable=SC2016 # the server's variable, for the server
	printf 'command="cd %s && eval \\"$SSH_ORIGINAL_COMMAND\\"" %s\n' "$home" "$(cat "$keys/user.pub")" \
		>"$keys/$name.keys"
	port=$(free_port)
	cat >"$keys/$name.sshd" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $keys/host
PidFile none
AuthorizedKeysFile $keys/$name.keys
AuthenticationMethods publickey
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PermitRootLogin prohibit-password
SetEnv HOME=$home
EOF
	printf 'Host %s\n\tPort %s\n' "$name" "$port" >>"$config"
	"$sshd" -D -e -f "$keys/$name.sshd" 2>"$keys/$name.log" &
	stops+=("stop_pid $!" "ssh -F $config -O exit $name 2>/dev/null")
}
machine alpha
machine beta
cat "$keys/common" >>"$config"
for name in alpha beta; do
	for ((tries = 0; tries < 100; tries++)); do
		timeout 10 ssh -F "$config" "$name" true 2>/dev/null && break
		sleep 0.1
	done
	[ "$tries" -lt 100 ] || fail "the ssh server $name did not start: $(tail -3 "$keys/$name.log")"
done
for pid in "${pids[@]}"; do
	wait "$pid" || fail "the serial render ended with status $?"
done

dir=$scratch/machines
batch machines 1 "$last"
log_final "$dir"
printf '%s\n' 4/alpha 4/beta >"$dir/hosts"
run_readme "$dir" 60 "> run.sh"
status=0
PARALLEL_SSH="ssh -F $config" run_readme "$dir" 180 "--sshloginfile" || status=$?
[ "$status" -eq 0 ] || { log_tail "$dir"; fail "the render over ssh ended with status $status"; }
frames_match "$dir" 1 "$last" "$scratch/serial"
[ "$(cat "$dir/FINAL.LOG")" = ran ] || fail "the final command did not run once, here"
for name in alpha beta; do
	grep -q "^[0-9]*	$name	" "$dir/frames.log" || fail "$name rendered no frame"
	left=$(find "$scratch/$name" -mindepth 1 ! -name .parallel ! -path '*/.parallel/*' | head -3)
	[ -z "$left" ] || fail "$name keeps what the render sent or made: $left"
done
echo "two ssh machines rendered the serial frames, brought back; the final command ran once, here"
