#!/usr/bin/env bash
# Times a whole run of FRAMEWRI.COM on the real DOSes booted under QEMU
# (tools/freedos-run, tools/msdos-run), beside DOS copying the same bytes:
# the largest batch (frames -32768 to 32767) written by FRAMEWRI.COM, COPY
# of that batch (the shell's own command, so that no shell is loaded in its
# time), and a plain loop of whole 32 KiB writes of as many bytes.  All run
# in one boot, from one shell, each between two marks: programs that write
# the TSC to QEMU's debug console.  The guest's clock counts instructions,
# 8 ns each (QEMU's -icount shift=3), so a time is the same on any host,
# busy or not, and knows no seek or rotation.  Two marks with nothing
# between are the marks' own cost, taken off each time.  Prints the
# medians of RUNS and FRAMEWRI.COM's time as a ratio to COPY's, for each
# DOS whose floppy FREEDOS_IMAGE or MSDOS_IMAGE names; fails only where a
# batch is wrong or a DOS does not run.
#
#   bench/qemu.sh [FRAMEWRI.COM [RUNS]]     default: build/dos/FRAMEWRI.COM, 5
set -euo pipefail

here=$(dirname "$(realpath "$0")")
# shellcheck source-path=SCRIPTDIR source=program.sh
. "$here/program.sh"
runs=${2:-5}
[ -n "${FREEDOS_IMAGE:-}${MSDOS_IMAGE:-}" ] || {
	echo "bench/qemu.sh: name a boot floppy: FREEDOS_IMAGE, MSDOS_IMAGE or both" >&2
	exit 2
}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# The writes' block: the most the batch's buffer writes at once (rt.h).
block=$(sed -n 's/^constexpr unsigned kFileMost = \([0-9]*\) + kSpill;$/\1/p' "$here/../platform/dos/rt.h")
[ -n "$block" ] || { echo "bench/qemu.sh: no kFileMost in platform/dos/rt.h" >&2; exit 2; }

# The batch bench/answers.txt asks for, as every build writes it.
python3 - "$here/answers.txt" "$dir/WANT.BAT" <<'PY'
import sys
name, trace, final, prefix, first, last = open(sys.argv[1]).read().split("\n")[:6]
lines = ["%s %s%04d" % (trace, prefix, n) for n in range(int(first), int(last) + 1)]
open(sys.argv[2], "w", newline="").write("\r\n".join(lines + [final]))
PY
size=$(wc -c <"$dir/WANT.BAT")

# MARK.COM writes "T" and the TSC's eight bytes to port E9h; WRITES.COM
# creates W.BAT and writes it $size bytes, $block at a time.
assemble() {
	as --32 -o "$dir/$1.o" --defsym SIZE="$size" --defsym BLOCK="$block" - &&
		ld -m elf_i386 -Ttext=0x100 -e 0x100 --oformat binary -o "$dir/$1.COM" "$dir/$1.o"
}
assemble MARK <<'AS'
	.code16
	rdtsc
	pushl	%edx
	pushl	%eax
	movb	$'T', %al
	outb	%al, $0xe9
	movw	$8, %cx
	movw	%sp, %si
1:	lodsb
	outb	%al, $0xe9
	loop	1b
	addw	$8, %sp
	ret
AS
assemble WRITES <<'AS'
	.code16
	movb	$0x3c, %ah
	xorw	%cx, %cx
	movw	$name, %dx
	int	$0x21
	movw	%ax, %bx
	movl	$SIZE, %esi
1:	movl	$BLOCK, %ecx
	cmpl	%ecx, %esi
	jae	2f
	movl	%esi, %ecx
2:	subl	%ecx, %esi
	movw	$buf, %dx
	movb	$0x40, %ah
	int	$0x21
	testl	%esi, %esi
	jnz	1b
	movb	$0x3e, %ah
	int	$0x21
	ret
name:	.asciz	"W.BAT"
buf:
AS

# The boot's batch: one run first, which makes BIG.BAT, then RUNS times
# the empty marks, the program writing RUN.BAT, COPY and the writes, each
# into a file that is not there, which is deleted after its last mark so
# that C: holds them.
{
	printf '@ECHO OFF\r\nFRAMEWRI < ANSWERS.TXT > NUL\r\n'
	for ((i = 0; i < runs; i++)); do
		printf 'MARK\r\nMARK\r\nFRAMEWRI < RUN.TXT > NUL\r\nMARK\r\nDEL RUN.BAT\r\n'
		printf 'MARK\r\nCOPY BIG.BAT COPY.BAT > NUL\r\nMARK\r\nDEL COPY.BAT\r\n'
		printf 'MARK\r\nWRITES\r\nMARK\r\nDEL W.BAT\r\n'
	done
} >"$dir/BENCH.BAT"

# The marks' intervals in guest ns, less the empty one, as medians; and
# the line that names the DOS.
report() {
	python3 - "$1" "$2" "$runs" <<'PY'
import statistics, sys
data, dos, runs = open(sys.argv[1], "rb").read(), sys.argv[2], int(sys.argv[3])
at, tsc = data.index(b"R") + 1, []
while at < len(data):
    assert data[at:at + 1] == b"T", "the debug console at %d: %r" % (at, data[at:at + 9])
    tsc.append(int.from_bytes(data[at + 1:at + 9], "little"))
    at += 9
assert len(tsc) == 7 * runs, "%d marks for %d runs" % (len(tsc), runs)
ms = {k: [] for k in ("marks", "framewri", "copy", "writes")}
for r in range(runs):
    t = tsc[7 * r:7 * r + 7]
    empty = t[1] - t[0]
    ms["marks"].append(empty / 1e6)
    for k, (a, b) in zip(("framewri", "copy", "writes"), ((1, 2), (3, 4), (5, 6))):
        ms[k].append((t[b] - t[a] - empty) / 1e6)
med = {k: statistics.median(v) for k, v in ms.items()}
print("%-8s FRAMEWRI.COM %.1f ms, COPY %.1f ms, %.2fx COPY; whole-buffer writes %.1f ms; "
      "marks %.2f ms (guest time, medians of %d)"
      % (dos + ":", med["framewri"], med["copy"], med["framewri"] / med["copy"], med["writes"],
         med["marks"], runs))
PY
}

bench() {
	local dos=$1 runner=$2 work=$dir/$1
	mkdir "$work"
	cp "$prog" "$work/FRAMEWRI.COM"
	cp "$here/answers.txt" "$work/ANSWERS.TXT"
	sed '1s/.*/RUN.BAT/' "$here/answers.txt" >"$work/RUN.TXT"
	cp "$dir/MARK.COM" "$dir/WRITES.COM" "$dir/BENCH.BAT" "$work"
	(cd "$work" && DOS_RUN_ICOUNT=shift=3 DOS_RUN_DEBUGCON="$work/marks.bin" \
		timeout 600 "$here/../tools/$runner" --shell 'CALL BENCH.BAT' </dev/null >/dev/null)
	cmp -s "$dir/WANT.BAT" "$work/BIG.BAT" || { echo "$dos: BIG.BAT is not the batch" >&2; exit 1; }
	report "$work/marks.bin" "$dos"
}

printf 'FRAMEWRI.COM: %d bytes; the batch: %d bytes\n' "$(wc -c <"$prog")" "$size"
[ -z "${FREEDOS_IMAGE:-}" ] || bench FreeDOS freedos-run
[ -z "${MSDOS_IMAGE:-}" ] || bench MS-DOS msdos-run
