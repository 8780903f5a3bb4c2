#!/usr/bin/env bash
# Times the largest batch Framewright can write (frames -32768 to 32767,
# 65,536 lines) as a whole process, against copying the same bytes with cat.
#
#   bench/batch.sh [PROGRAM [RUNS]]     default: build/default/framewright, 21
set -euo pipefail

here=$(dirname "$(realpath "$0")")
prog=$(realpath "${1:-build/default/framewright}")
runs=${2:-21}
lines=65536
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
# The answers for the largest batch, the same for both benchmarks.
cp "$here/answers.txt" answers

# Prints the median wall time of a command, in microseconds, over $runs runs.
median() {
	local i t0 t1
	for ((i = 0; i < runs; i++)); do
		t0=$(date +%s%N)
		"$@"
		t1=$(date +%s%N)
		echo $(((t1 - t0) / 1000))
	done | sort -n | sed -n "$((runs / 2 + 1))p"
}

write() { "$prog" <answers >/dev/null; }
copy() { cat BIG.BAT >COPY.BAT; }

write
bytes=$(wc -c <BIG.BAT)
# Every frame line ends in CR LF; the final line after them has no line end.
[ "$(wc -l <BIG.BAT)" -eq "$lines" ] || { echo "BIG.BAT does not hold $lines frame lines" >&2; exit 1; }

w=$(median write)
c=$(median copy)
printf 'batch:        %d lines, %d bytes\n' "$lines" "$bytes"
printf 'framewright:  %d us median of %d runs, %d ns a line\n' "$w" "$runs" $((w * 1000 / lines))
printf 'cat:          %d us median of %d runs, copying the same bytes\n' "$c" "$runs"
if command -v strace >/dev/null; then
	strace -e trace=write -o calls "$prog" <answers >/dev/null
	calls=$(grep -c '^write(' calls)
	printf 'write calls:  %d for %d lines (%d bytes a call)\n' "$calls" "$lines" $((bytes / calls))
fi
