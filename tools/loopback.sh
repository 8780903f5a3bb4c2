# shellcheck shell=bash
# What the servers that the tests and the benchmarks start on 127.0.0.1
# share: a port no one listens on, and a stop that gives a process a few
# seconds to end before it is killed.
#
#   free_port         prints a free port of 127.0.0.1
#   stop_pid PID      stops PID, killing it after 10 s

free_port() {
	python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

stop_pid() {
	local tries
	kill "$1" 2>/dev/null || return 0
	for ((tries = 0; tries < 100; tries++)); do
		kill -0 "$1" 2>/dev/null || return 0
		sleep 0.1
	done
	kill -KILL "$1" 2>/dev/null || true
}
