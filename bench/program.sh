# shellcheck shell=bash
# What the DOS benchmarks share, sourced by bench/dos.sh and bench/qemu.sh:
# the program they time, the path given or the dos preset's build, as prog.
prog=${1:-build/dos/FRAMEWRI.COM}
[ -f "$prog" ] || {
	echo "$(basename "$0"): no $prog; cmake --preset dos && cmake --build --preset dos builds it" >&2
	exit 2
}
prog=$(realpath "$prog")
