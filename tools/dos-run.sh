# shellcheck shell=bash
# What the DOS runners share (tools/dosbox-run, tools/freedos-run), sourced
# by both: the name DOS gives a file, and the batch that runs a line and
# brings its errorlevel back.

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
