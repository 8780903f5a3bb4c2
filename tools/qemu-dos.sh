# shellcheck shell=bash disable=SC2154 # side, disk and runner: dos-run.sh's
# A real DOS booted headless under QEMU, for tools/freedos-run and
# tools/msdos-run, sourced by both, with tools/dos-run.sh.  The machine
# boots from a copy of its floppy, A:, which also holds the run's own
# files; C: is a FAT16 hard disk made for the run with the current
# directory's files on it, and what the run changed there comes back.
# After the run the disk must be whole, fsck.fat finding no lost cluster
# and no size its chain disagrees with, and every file on it plain, without
# a read-only, hidden or system bit; or the run fails.  Under a file size
# limit, C: has only that much room left, a full disk.
#
# A boot that has not reached the run within DOS_RUN_BOOT seconds (default
# 10) is started again, once, and says so on standard error.
#
# DOS_RUN_ICOUNT is QEMU's -icount (default shift=4): the guest's clock,
# its TSC among it, counts 2^shift ns an instruction whatever the host
# does; the benchmark takes shift=3.  DOS_RUN_DEBUGCON names a file that
# gets what the guest wrote to QEMU's debug console, port E9h.
#
# The machine's own facts are qemu_dos's arguments: its floppy (gzipped or
# not; copied, never changed), the name at offset 3 of C:'s boot sector,
# which the DOS must trust ("" keeps mkfs.fat's), CONFIG.SYS, and the
# lines of AUTOEXEC.BAT before the run, each as printf's %b takes it.

# shellcheck source-path=SCRIPTDIR source=dos-run.sh
. "$(dirname "${BASH_SOURCE[0]}")/dos-run.sh"

# C: as the BIOS sees it, every sector within its reach, and QEMU told so:
# a geometry guessed from the partition's end would differ.
cyls=12
heads=16
secs=63
first=2048

# Where a FAT boot sector keeps what the runner reads or writes of it.
bpb_oem=3            # the name of what formatted it, 8 bytes
bpb_reserved=14      # its reserved sectors, a word
bpb_fats=16          # how many FATs, a byte
bpb_root=17          # the root's entries, a word
bpb_sectors=19       # its sectors, a word, or 0 for the dword at 32
bpb_fatsize=22       # a FAT's sectors, a word
bpb_bigsectors=32

# The guest tells the runner through QEMU's ports: this byte to the debug
# console (QEMU's -debugcon, port E9h) once the run begins, and a byte to
# isa-debug-exit's port to end QEMU.
mark=R
debugcon=0xe9
exitport=0xf4

# CHS of sector $1, as a partition entry holds it: head, sector with the
# cylinder's top bits, the cylinder's low byte.
chs() {
	local c=$(($1 / (heads * secs))) h=$(($1 / secs % heads)) s=$(($1 % secs + 1))
	printf '\\x%02x\\x%02x\\x%02x' $h $(((c >> 8 << 6) | s)) $((c & 0xff))
}

# A little-endian dword.
dword() {
	printf '\\x%02x\\x%02x\\x%02x\\x%02x' \
		$(($1 & 0xff)) $(($1 >> 8 & 0xff)) $(($1 >> 16 & 0xff)) $(($1 >> 24))
}

# Drive C: in the image $1, one FAT16 partition from sector $first, with
# clusters of a sector, so that a full disk can be had to the byte, and an
# entry that says just the sectors mkfs.fat made; its boot sector under
# the name $2, where one is given.
make_disk() {
	local hard=$1 name=$2 total boot=$((first * 512))
	truncate -s $((cyls * heads * secs * 512)) "$hard"
	mkfs.fat -F 16 -s 1 --offset $first -h $first -g $heads/$secs -n FRAMEWRIGHT "$hard" \
		$(((cyls * heads * secs - first) / 2)) >/dev/null
	total=$(u16 "$hard" $((boot + bpb_sectors)))
	[ "$total" != 0 ] || total=$(od -An -tu4 -j $((boot + bpb_bigsectors)) -N4 "$hard" | tr -d ' ')
	# Not active, FAT16 (06h), from the first sector to the last it holds.
	printf '%b' "\\x00$(chs $first)\\x06$(chs $((first + total - 1)))$(dword $first)$(dword "$total")" |
		dd of="$hard" bs=1 seek=446 conv=notrunc status=none
	printf '\x55\xaa' | dd of="$hard" bs=1 seek=510 conv=notrunc status=none
	[ -z "$name" ] ||
		printf '%-8s' "$name" | dd of="$hard" bs=1 seek=$((boot + bpb_oem)) conv=notrunc status=none
}

# Boots the floppy image $1 with C: the image $2.  QEMU's status is
# (value << 1) | 1 for QUIT's 0; anything else is QEMU's own failure.  A
# boot that has not reached MARK in time is tried again.
# The guest's clock is driven by the instructions it runs (-icount), not
# by the host's: on a host that other work keeps busy, a clock of the
# host's left FreeDOS's boot, in one in ten or twenty runs, waiting 32 s
# in the BIOS's disk code for what never came.  And at a fixed rate, 16 ns
# an instruction: shift=auto follows the host's pace, and a boot that
# meets a busy host then goes another way; 16 boots at a time on 4 CPUs
# missed the deadline in 6 of 1,000 runs of FreeDOS so.
boot() {
	local floppy=$1 hard=$2 waited=0
	: >"$side/debug.log"
	: >"$side/CONSOLE.TXT"
	qemu-system-i386 -display none -parallel none -no-reboot -m 16 -boot a \
		-icount "${DOS_RUN_ICOUNT:-shift=4},sleep=off" \
		-drive file="$floppy",format=raw,if=floppy -drive file="$hard",format=raw,if=none,id=c \
		-device ide-hd,drive=c,cyls=$cyls,heads=$heads,secs=$secs \
		-device isa-debug-exit,iobase=$exitport,iosize=0x04 \
		-chardev file,id=debugcon,path="$side/debug.log" \
		-device isa-debugcon,iobase=$debugcon,chardev=debugcon \
		-chardev file,id=console,path="$side/CONSOLE.TXT" -serial chardev:console \
		>"$side/qemu.log" 2>&1 </dev/null &
	pid=$!
	while ! grep -q $mark "$side/debug.log"; do
		if ! kill -0 "$pid" 2>/dev/null || [ $waited -ge $((${DOS_RUN_BOOT:-10} * 10)) ]; then
			kill "$pid" 2>/dev/null || true
			wait "$pid" 2>/dev/null || true
			return 2
		fi
		sleep 0.1
		waited=$((waited + 1))
	done
	local st=0
	wait "$pid" || st=$?
	[ $st = 1 ] || fail "QEMU ended with status $st: $(tail -3 "$side/qemu.log")"
}

# A byte and a little-endian word of the disk image $1 at offset $2.
u8() { od -An -tu1 -j "$2" -N1 "$1" | tr -d ' '; }
u16() { od -An -tu2 -j "$2" -N2 "$1" | tr -d ' '; }

# The files and folders in the root of C:, the image $1, as DOS named
# them, into the folder $2.  mtools cuts a name at a space within it, which
# FreeDOS keeps; so each is taken from a copy of the disk under a name of
# the runner's own.
pull() {
	local raw=$side/pull.img p=$((first * 512)) i n=0 at attr name base ext entries root fat
	cp "$1" "$raw"
	entries=$(u16 "$raw" $((p + bpb_root)))
	fat=$(($(u8 "$raw" $((p + bpb_fats))) * $(u16 "$raw" $((p + bpb_fatsize)))))
	root=$((p + ($(u16 "$raw" $((p + bpb_reserved))) + fat) * 512))
	for ((i = 0; i < entries; i++)); do
		at=$((root + i * 32))
		case $(u8 "$raw" $at) in
		0) break ;;
		229) continue ;;
		esac
		# Not a label or a long name's part, nor a folder's . or ..
		attr=$(u8 "$raw" $((at + 11)))
		if [ $((attr & 0x08)) != 0 ] || [ "$(u8 "$raw" $at)" = 46 ]; then continue; fi
		name=$(dd if="$raw" bs=1 skip=$at count=11 status=none)
		base=${name:0:8}
		ext=${name:8:3}
		base=${base%"${base##*[! ]}"}
		ext=${ext%"${ext##*[! ]}"}
		n=$((n + 1))
		printf 'FW%06dTMP' $n | dd of="$raw" bs=1 seek=$at conv=notrunc status=none
		mcopy -s -n -i "$raw@@$p" "$(printf '::FW%06d.TMP' $n)" "$2/$base${ext:+.$ext}"
	done
	rm "$raw"
}

qemu_dos() {
	local image=$1 oem=$2 config=$3 before=$4 name floppy=$side/a.img hard=$side/c.img img
	[ -f "$image" ] || fail "no boot floppy: '$image'"
	if gzip -t "$image" 2>/dev/null; then gzip -dc "$image" >"$floppy"; else cp "$image" "$floppy"; fi
	chmod u+w "$floppy"
	export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1
	make_disk "$hard" "$oem"
	img=$hard@@$((first * 512))

	shopt -s nullglob
	given=()
	for name in "$PWD"/*; do
		[ -f "$name" ] || [ -d "$name" ] && given+=("$name")
	done
	if [ ${#given[@]} -gt 0 ]; then mcopy -s -i "$img" "${given[@]}" ::; fi
	# What C: holds before the run, to tell what the run changed.
	mkdir "$side/before" "$side/after"
	pull "$hard" "$side/before"
	if [ -n "$disk" ]; then
		local free
		free=$(mdir -i "$img" :: | grep 'bytes free' | tr -dc 0-9)
		[ "$free" -gt $((disk * 1024)) ] || fail "C: has less than ${disk} KiB to give"
		head -c $((free - disk * 1024)) /dev/zero >"$side/FILLER.BIN"
		mcopy -i "$img" "$side/FILLER.BIN" ::
		rm "$side/FILLER.BIN"
	fi

	# Two programs of a few bytes, built from the marks above: MARK says
	# on QEMU's debug console that the run has begun (mov al, mark; out
	# debugcon, al; ret), QUIT ends QEMU (mov al, 0; out exitport, al; jmp $).
	hex b0 "$(printf %02x "'$mark")" e6 "${debugcon#0x}" c3 >"$side/MARK.COM"
	hex b0 00 e6 "${exitport#0x}" eb fe >"$side/QUIT.COM"
	printf '%b' "$config" >"$side/CONFIG.SYS"
	printf '@ECHO OFF\r\n%bA:\\MARK.COM\r\nC:\r\nCALL A:\\FWRUN.BAT\r\nA:\\QUIT.COM\r\n' "$before" \
		>"$side/AUTOEXEC.BAT"
	mdel -i "$floppy" ::AUTOEXEC.BAT ::CONFIG.SYS 2>/dev/null || true
	mcopy -o -i "$floppy" "$side"/*.COM "$side/IN.TXT" "$side/FWRUN.BAT" "$side/CONFIG.SYS" \
		"$side/AUTOEXEC.BAT" ::

	if ! boot "$floppy" "$hard"; then
		echo "$runner: DOS did not reach the run within ${DOS_RUN_BOOT:-10} s; started again" >&2
		boot "$floppy" "$hard" || fail "DOS did not reach the run, twice"
	fi

	# The disk must be whole, and what the run made plain files.
	dd if="$hard" of="$side/part.img" bs=512 skip=$first status=none
	if ! fsck.fat -n "$side/part.img" >"$side/fsck.log" 2>&1; then
		fail "fsck.fat finds C: spoilt:" \
			"$(grep -v '^fsck.fat\|^Checking\|^\./' "$side/fsck.log" | head -5)"
	fi
	local odd
	odd=$(mattrib -i "$img" '::*' 2>/dev/null | grep -E '^[^:]*[RHS][^:]*::' || true)
	[ -z "$odd" ] || fail "files on C: with attributes: $odd"

	mdel -i "$img" ::FILLER.BIN 2>/dev/null || true
	pull "$hard" "$side/after"
	dos_bringback "$side/before" "$side/after"
	for name in STATUS.TXT OUT.TXT; do
		mcopy -n -i "$floppy" "::$name" "$side/$name" 2>/dev/null || true
	done
	[ -z "${DOS_RUN_DEBUGCON:-}" ] || cp "$side/debug.log" "$DOS_RUN_DEBUGCON"
}
