# shellcheck shell=bash
# Machines for GNU parallel over ssh, all on this one: an OpenSSH server of
# our own on 127.0.0.1 for each, at a free port, with a folder of its own
# that its logins start in and take for their home, and a key made for the
# run.  Sourced by the example's ssh test and by bench/render.sh.
#
#   loopback_ssh_start SCRATCH NAME...   starts them; sets ssh_config, the
#                                        client settings that reach them
#   loopback_ssh_stop                    stops them and their connections
#
# The client keeps one connection a machine for all its logins, as
# docs/rendering.md advises.  sshd needs /run/sshd, which its package's
# service makes at start: made here as root, a reason to skip otherwise
# (loopback_ssh_start ends 77 and says why).

# shellcheck source-path=SCRIPTDIR source=loopback.sh
. "$(dirname "${BASH_SOURCE[0]}")/loopback.sh"

ssh_config=
ssh_machines=()
ssh_pids=()

loopback_ssh_start() {
	local scratch=$1 keys=$1/ssh name home port tries
	shift
	if [ ! -x /usr/sbin/sshd ]; then
		echo "SKIP: no /usr/sbin/sshd (Debian's openssh-server)"
		exit 77
	fi
	if [ ! -d /run/sshd ]; then
		if [ "$(id -u)" -ne 0 ]; then
			echo "SKIP: sshd needs /run/sshd, which only root may make"
			exit 77
		fi
		mkdir -p /run/sshd
	fi
	mkdir -p "$keys"
	ssh-keygen -q -t ed25519 -N '' -C framewright-loopback -f "$keys/host"
	ssh-keygen -q -t ed25519 -N '' -C framewright-loopback -f "$keys/user"
	ssh_config=$keys/config
	: >"$ssh_config"
	for name; do
		home=$scratch/$name
		mkdir -p "$home"
		# shellcheck disable=SC2016 # the server's variable, for the server
		printf 'command="cd %s && eval \\"$SSH_ORIGINAL_COMMAND\\"" %s\n' \
			"$home" "$(cat "$keys/user.pub")" >"$keys/$name.keys"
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
		# A machine's own block first: ssh takes the first value it meets.
		printf 'Host %s\n\tPort %s\n' "$name" "$port" >>"$ssh_config"
		/usr/sbin/sshd -D -e -f "$keys/$name.sshd" 2>"$keys/$name.log" &
		ssh_pids+=($!)
		ssh_machines+=("$name")
	done
	cat >>"$ssh_config" <<EOF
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
	for name; do
		for ((tries = 0; tries < 100; tries++)); do
			timeout 10 ssh -F "$ssh_config" "$name" true 2>/dev/null && break
			sleep 0.1
		done
		if [ "$tries" -eq 100 ]; then
			echo "the ssh server $name did not start: $(tail -3 "$keys/$name.log")" >&2
			return 1
		fi
	done
}

loopback_ssh_stop() {
	local name pid
	for name in "${ssh_machines[@]}"; do
		ssh -F "$ssh_config" -O exit "$name" 2>/dev/null || true
	done
	for pid in "${ssh_pids[@]}"; do
		stop_pid "$pid"
	done
	ssh_machines=()
	ssh_pids=()
}
