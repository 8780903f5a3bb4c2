# shellcheck shell=bash
# What the DOS runners share (tools/dosbox-run, tools/freedos-run and
# tools/msdos-run), sourced by each.  A runner runs a DOS program the way a
# shell runs a local one: the current directory is drive C: and the
# current drive, standard input and output are the runner's, and the exit
# status is the program's errorlevel.
#
#   RUNNER PROGRAM.COM [ARGS...]    run a program
#   RUNNER --shell 'LINE'           run a line in the DOS's own shell
#                                   (CALL RUN.BAT, ECHO %PATH%)
#   RUNNER --name NAME              print the name DOS gives a file
#                                   created as NAME: 8.3, upper case
#
# A LINE is one command, as the shell takes it: with < or > of its own,
# its input or output is that file, and the runner's is not given it (the
# file comes back as any other).  What the commands of a batch it CALLs
# print comes on the runner's standard output, after the line's own.  On
# FreeDOS and MS-DOS that is the DOS's console, taken whole: the shell's
# messages and what programs write to standard error come too, on
# standard error where standard output is a file of the current
# directory.  DOSBox has no console to take, only the shell's standard
# output, which a redirected line puts back on the screen: what a CALLed
# batch prints after such a line of its own is not seen.
#
# With DOS_RUN_REST=LAUNCH.COM, the program runs through that stand-in,
# which discards its output and then copies what it left of the input to
# the output, as the next reader in the same session would read it.  The
# scratch folder goes beside the current directory when DOS_RUN_BESIDE=1,
# else under TMPDIR.
#
# DOS has no file size limit, but a disk can fill: a file size limit
# (ulimit -f) is the room left on C:, not a limit on the runner.  Status
# 125, with the reason on standard error, is the runner's own failure.

runner=$(basename "$0")

fail() {
	echo "$runner: $*" >&2
	exit 125
}

# The name DOS gives a file created as $1: 8.3, upper case.
dosname() {
	local name base ext=
	name=$(basename "$1")
	base=${name%%.*}
	[[ $name != *.* ]] || ext=${name#*.}
	name=${base:0:8}${ext:+.${ext:0:3}}
	printf '%s\n' "${name^^}"
}

# A batch, on standard output, that runs the line $1 and writes its
# errorlevel to the file $2.  IF ERRORLEVEL n holds for n and above, so
# the ladder runs downwards; a redirection is opened even where its IF
# fails, so each level has a label of its own.
errorlevel_batch() {
	local n
	printf '%s\r\n' "$1"
	for ((n = 255; n > 0; n--)); do
		printf 'IF ERRORLEVEL %d GOTO L%d\r\n' $n $n
	done
	for ((n = 0; n <= 255; n++)); do
		printf ':L%d\r\nECHO %d>%s\r\nGOTO END\r\n' $n $n "$2"
	done
	printf ':END\r\n'
}

# The bytes whose hex digits are given.
hex() {
	printf '%b' "$(printf '\\x%s' "$@")"
}

# KEEP.COM, a program that makes the file $1 the shell's own standard
# output, as > makes it one command's, so that the commands of a batch
# the line CALLs print there too.  Each call it makes as the shell leaves
# its own stack in the shell's PSP at 2Eh, where DOS finds the stack to go
# back to, so it puts the shell's back before it ends.  MS-DOS's
# COMMAND.COM sets its handles anew after each program, so KEEP serves
# DOSBox alone.
keep() {
	local code=(
		8e 06 16 00             # mov es, [16h]         the shell's PSP
		26 ff 36 2e 00          # push word [es:2Eh]    and its stack
		26 ff 36 30 00          # push word [es:30h]
		8c c3 b4 50 cd 21       # mov bx, es; int 21h/50h: act as the shell
		b4 3c 31 c9             # mov ah, 3Ch; xor cx, cx
		ba 41 01 cd 21          # mov dx, name; int 21h: create the file
		72 0d                   # jc self
		89 c3 b9 01 00          # mov bx, ax; mov cx, 1
		b4 46 cd 21             # int 21h/46h: handle 1 is the file
		b4 3e cd 21             # int 21h/3Eh: close the first handle
		8c cb b4 50 cd 21       # self: mov bx, cs; int 21h/50h
		26 8f 06 30 00          # pop word [es:30h]     the shell's stack back
		26 8f 06 2e 00          # pop word [es:2Eh]
		b8 00 4c cd 21          # int 21h/4C00h: end
	)
	hex "${code[@]}"
	printf '%s\0' "$1" # name: at 141h
}

# What the runner takes of the DOS's console follows the line it echoes
# first, which cuts off what CTTY itself writes there.
console_mark=FWCONSOLE

# Reads the command line and standard input, for a run whose scratch
# folder, $side, is drive $1 inside DOS, and whose console is taken the
# way $2 says: aux, where the machine writes the serial port, AUX, to
# CONSOLE.TXT in $side, or keep (KEEP.COM).  Sets disk (the room on C: in
# KiB, or empty) and side, and writes there the program, the stand-in,
# IN.TXT and FWRUN.BAT, the batch that runs the line and brings back its
# errorlevel as STATUS.TXT, its output as OUT.TXT unless standard output
# is a file of the current directory, which inside DOS is the same file
# on C:.  --name answers at once.
dos_start() {
	local drive=$1 console=$2 line prog launch='' out me f
	shift 2
	if [ "${1:-}" = --name ]; then
		dosname "$2"
		exit 0
	fi
	[ $# -gt 0 ] || fail "usage: $runner PROGRAM.COM [ARGS...] | --shell LINE | --name NAME"

	# The soft limit, below the hard one, is the room on C:, and the
	# runner lifts it for itself.  A limit at the hard one, as a plain
	# ulimit -f sets it, cannot be lifted: from 8 MiB, room for the disks
	# the runner makes, it caps every file and is no disk; below, it would
	# stop the runner itself, and is refused.
	disk=$(ulimit -S -f)
	if [ "$disk" = unlimited ]; then
		disk=
	elif [ "$disk" = "$(ulimit -H -f)" ]; then
		[ "$disk" -ge 8192 ] ||
			fail "a file size limit of $disk KiB, soft and hard alike, leaves no room" \
				"for the runner's own files; the room left on C: is a soft one:" \
				"ulimit -S -f $disk"
		disk=
	else
		[ "$disk" -gt 0 ] || fail "a file size limit below 1 KiB cannot be a drive"
		ulimit -S -f "$(ulimit -H -f)"
	fi

	if [ "${DOS_RUN_BESIDE:-}" = 1 ]; then
		side=$(mktemp -d "$PWD/../dosrun.XXXXXX")
	else
		side=$(mktemp -d "${TMPDIR:-/tmp}/dosrun.XXXXXX")
	fi
	# shellcheck disable=SC2064 # side is fixed from here on
	trap "rm -rf '$side'" EXIT

	if [ -n "${DOS_RUN_REST:-}" ]; then
		launch=$(dosname "$DOS_RUN_REST")
		cp "$DOS_RUN_REST" "$side/$launch"
	fi
	if [ "$1" = --shell ]; then
		line=$2
	else
		prog=$(dosname "$1")
		cp "$1" "$side/$prog"
		shift
		line="$drive\\$prog $*"
		[ -z "$launch" ] || line="$drive\\$launch -q $line"
	fi
	cat >"$side/IN.TXT"

	out="$drive\\OUT.TXT"
	if [ -f /dev/stdout ]; then
		me=$(stat -L -c %d:%i "/proc/$$/fd/1")
		for f in "$PWD"/*; do
			[ -f "$f" ] && [ "$(stat -c %d:%i "$f")" = "$me" ] && out="C:\\$(dosname "$f")"
		done
	fi
	console_fd=
	[ "$out" = "$drive\\OUT.TXT" ] || console_fd=2
	# DOS takes a line's last redirection of a stream, so the runner's go
	# only where the line has none of its own.  KEEP's output must not be
	# redirected: DOSBox puts the screen back after a redirected line.
	local redirect=
	[[ $line == *'<'* ]] || redirect+=" <$drive\\IN.TXT"
	{
		printf '@ECHO OFF\r\n'
		if [ "$console" = keep ]; then
			keep "$out" >"$side/KEEP.COM"
			printf '%s\\KEEP.COM\r\n' "$drive"
		else
			printf 'CTTY AUX\r\nECHO %s\r\n' "$console_mark"
			[[ $line == *'>'* ]] || redirect+=" >$out"
		fi
		errorlevel_batch "$line$redirect" "$drive\\STATUS.TXT"
	} >"$side/FWRUN.BAT"
}

# The current folder's file or folder that stands for C:'s $1: itself,
# one that DOS would name so, or a new one by that name.
dos_host() {
	local f
	for f in "$PWD/$1" "$PWD"/*; do
		if [ -e "$f" ] && { [ "${f##*/}" = "$1" ] || [ "$(dosname "$f")" = "$1" ]; }; then
			printf '%s\n' "$f"
			return
		fi
	done
	printf '%s\n' "$PWD/$1"
}

# Brings back what the run changed on C:, from the folder $2 (C: after
# the run), against the folder $1 (C: as the run found it): a file or a
# folder made or changed comes back, whole, and one deleted goes.  What
# the run did not touch stays as it is, even where it has changed here
# meanwhile, a log that the runner's standard error goes to among them.
dos_bringback() {
	local name host
	shopt -s nullglob
	for name in "$2"/*; do
		name=${name##*/}
		if [ -f "$2/$name" ]; then
			cmp -s "$2/$name" "$1/$name" || cp "$2/$name" "$(dos_host "$name")"
		elif ! diff -rq "$2/$name" "$1/$name" >/dev/null 2>&1; then
			host=$(dos_host "$name")
			rm -rf "$host"
			cp -r "$2/$name" "$host"
		fi
	done
	for name in "$1"/*; do
		name=${name##*/}
		[ -e "$2/$name" ] || rm -rf "$(dos_host "$name")"
	done
}

# Ends the run as the program ended: what it wrote to standard output,
# what the console took after its mark, and its errorlevel as the status.
# Where standard output is a file of the current directory, DOS wrote it
# there, and the console goes to standard error (console_fd).
dos_finish() {
	local at
	[ -f "$side/STATUS.TXT" ] || fail "no errorlevel came back"
	if [ -f "$side/OUT.TXT" ]; then cat "$side/OUT.TXT"; fi
	if [ -f "$side/CONSOLE.TXT" ]; then
		at=$(grep -boa -m1 "^$console_mark" "$side/CONSOLE.TXT" | cut -d: -f1)
		[ -n "$at" ] || fail "the console shows no $console_mark"
		tail -c +$((at + ${#console_mark} + 3)) "$side/CONSOLE.TXT" >&"${console_fd:-1}"
	fi
	exit "$(tr -dc 0-9 <"$side/STATUS.TXT")"
}
