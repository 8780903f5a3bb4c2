#!/usr/bin/env bash
# Renders the POV-Ray example's frames 1 to 48 at 320x240 in four ways, in
# one run, and prints each time and the ratios side by side: the batch one
# frame after another (README's serial command), the batch N at a time
# with one thread each (README's GNU parallel command, N the CPUs), the
# same over two ssh machines on 127.0.0.1 (README's ssh command, N/2 at a
# time on each, tools/loopback-ssh.sh), and POV-Ray's own animation loop
# over the same frames in one process, the anchor a user would pick
# instead.  Each way renders in a fresh copy, with no final command, so
# that every time is the frames' alone; the median of RUNS runs.
#
#   bench/render.sh [PROGRAM [RUNS]]     default: build/default/framewright, 3
set -euo pipefail

here=$(dirname "$(realpath "$0")")
root=$(dirname "$here")
program=$(realpath "${1:-build/default/framewright}")
runs=${2:-3}
example=$root/examples/povray
readme=$root/README.md
frames=48
width=320
height=240
cpus=$(nproc)

for tool in povray parallel rsync; do
	command -v "$tool" >/dev/null || { echo "bench/render.sh needs $tool" >&2; exit 1; }
done
scratch=$(mktemp -d)
# shellcheck source-path=SCRIPTDIR source=../tools/loopback-ssh.sh
. "$root/tools/loopback-ssh.sh"
# shellcheck source-path=SCRIPTDIR source=../tools/readme.sh
. "$root/tools/readme.sh"
trap 'loopback_ssh_stop; rm -rf "$scratch"' EXIT
# POV-Ray looks for its settings under HOME.
export HOME=$scratch
loopback_ssh_start "$scratch" alpha beta
printf '%s\n' "$((cpus - cpus / 2))/alpha" "$((cpus / 2))/beta" >"$scratch/hosts"

# A fresh copy of the example with the batch of frames 1 to 48, its tracer
# given OPTIONS after the size, and an empty final command.
copy() {
	local dir=$1 options=$2
	rm -rf "$dir"
	mkdir -p "$dir"
	cp -R "$example"/. "$dir"
	sed -i "2s/+W160 +H120/+W$width +H$height$options/; 3s/.*//; 5s/.*/1/; 6s/.*/$frames/" \
		"$dir/ANSWERS.TXT"
	(cd "$dir" && "$program" <ANSWERS.TXT >/dev/null && tr -d '\r' <RUN.BAT >run.sh)
	cp "$scratch/hosts" "$dir"
}

# The wall time of one way, in milliseconds, with a check that it made
# every frame.
timed() {
	local dir=$1 command=$2 images=$3 t0 t1
	t0=$(date +%s%N)
	(cd "$dir" && bash -c "$command" >render.log 2>&1) || { tail -3 "$dir/render.log" >&2; exit 1; }
	t1=$(date +%s%N)
	[ "$(find "$dir" -maxdepth 1 -name "$images" | wc -l)" -eq "$frames" ] ||
		{ echo "$dir: not $frames frames" >&2; exit 1; }
	echo $(((t1 - t0) / 1000000))
}

serial=$(readme_command "$readme" "| sh -e")
side=$(readme_command "$readme" "parallel --resume-failed")
machines=$(readme_command "$readme" "--sshloginfile")
# The clock runs from 1 to 48 over frames 1 to 48, each frame's number, as
# the wrapper gives it.
loop="povray -D +FN +ISPIN.POV +W$width +H$height +KFI1 +KFF$frames +KI1 +KF$frames +OLOOP.png"
declare -A times
for ((run = 0; run < runs; run++)); do
	copy "$scratch/serial" ""
	times[serial]+="$(timed "$scratch/serial" "$serial" 'SPIN*.png') "
	copy "$scratch/side" " +WT1"
	times[side]+="$(timed "$scratch/side" "$side" 'SPIN*.png') "
	copy "$scratch/machines" " +WT1"
	times[machines]+="$(PARALLEL_SSH="ssh -F $ssh_config" \
		timed "$scratch/machines" "$machines" 'SPIN*.png') "
	copy "$scratch/loop" ""
	times[loop]+="$(timed "$scratch/loop" "$loop" 'LOOP*.png') "
done
median() {
	tr ' ' '\n' <<<"$1" | grep . | sort -n | sed -n "$((runs / 2 + 1))p"
}
ratio() {
	awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'
}
s=$(median "${times[serial]}")
p=$(median "${times[side]}")
m=$(median "${times[machines]}")
l=$(median "${times[loop]}")
printf '%d frames of %dx%d on %d CPUs, median of %d runs\n' "$frames" "$width" "$height" "$cpus" "$runs"
printf '%-34s %8.2f s\n' "the batch, one frame at a time" "$((s))e-3" \
	"POV-Ray's own animation loop" "$((l))e-3"
printf '%-34s %8.2f s   %s the serial batch, %s the loop\n' "the batch, $cpus at a time, +WT1" "$((p))e-3" \
	"$(ratio "$s" "$p")" "$(ratio "$l" "$p")"
printf '%-34s %8.2f s   %s the local %d at a time\n' "the same on two ssh machines" "$((m))e-3" \
	"$(ratio "$m" "$p")" "$cpus"
