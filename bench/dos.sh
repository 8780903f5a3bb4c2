#!/usr/bin/env bash
# Times FRAMEWRI.COM writing the largest batch (frames -32768 to 32767,
# 65,536 lines) in DOSBox at a fixed 3000 cycles a millisecond, so that the
# time counts emulated instructions and holds steady on a busy machine.  An
# empty DOSBox start, measured in the same run, is subtracted.  Reports; it
# fails only when the batch is wrong or the exact count cannot run.
#
#   bench/dos.sh [FRAMEWRI.COM [RUNS]]     default: build/dos/FRAMEWRI.COM, 3
#
# A time is a measurement, near but not exact; then bench/doscount.py
# gives the exact figures a line, per function, from the project's own
# emulated DOS: DOSBox's normal core (an instruction a cycle, a rep a cycle
# an iteration) and a 386's documented clocks.
set -euo pipefail

here=$(dirname "$(realpath "$0")")
# shellcheck source-path=SCRIPTDIR source=program.sh
. "$here/program.sh"
runs=${2:-3}
lines=65536
cycles=3000
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
export DOSBOX_RUN_CPU="core=normal\ncycles=fixed $cycles"
# The answers for the largest batch, the same for both benchmarks.
cp "$here/answers.txt" answers

# Prints the fastest of $runs runs of a command, in milliseconds.
fastest() {
	local i t0 t1 best=
	for ((i = 0; i < runs; i++)); do
		t0=$(date +%s%N)
		"$@" >/dev/null
		t1=$(date +%s%N)
		t=$(((t1 - t0) / 1000000))
		if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
	done
	echo "$best"
}

empty() { "$here/../tools/dosbox-run" --shell REM </dev/null; }
write() { "$here/../tools/dosbox-run" "$prog" <answers; }

write >/dev/null
[ "$(wc -l <BIG.BAT)" -eq "$lines" ] || { echo "BIG.BAT does not hold $lines frame lines" >&2; exit 1; }
e=$(fastest empty)
w=$(fastest write)
printf 'FRAMEWRI.COM: %d bytes\n' "$(wc -c <"$prog")"
printf 'batch:        %d lines, %d bytes\n' "$lines" "$(wc -c <BIG.BAT)"
printf 'DOSBox:       %d ms for the batch, %d ms for an empty start, at %d cycles/ms\n' "$w" "$e" "$cycles"
printf 'per line:     %d emulated cycles\n' $(((w - e) * cycles / lines))
"$here/doscount.py" "$prog"
