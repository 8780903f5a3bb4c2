# shellcheck shell=bash
# What the example's tests share, sourced with the program, the example
# folder and README.md given as $1, $2 and $3: a scratch folder removed at
# the end, copies of the example with the frame answers changed as a user
# changes them, README's own commands, and how two frames are compared.
set -euo pipefail
tools=$(dirname "${BASH_SOURCE[0]}")/../../tools
# shellcheck source-path=SCRIPTDIR source=../../tools/loopback.sh
. "$tools/loopback.sh"
# shellcheck source-path=SCRIPTDIR source=../../tools/readme.sh
. "$tools/readme.sh"

program=$(realpath "$1")
example=$(realpath "$2")
readme=$(realpath "$3")

skip() {
	echo "SKIP: $*"
	exit 77
}
fail() {
	echo "FAIL: $*" >&2
	exit 1
}

# Each test may add what it started to the list of what to stop (with
# stop_pid, a server).
stops=()
finish() {
	local stop
	for stop in "${stops[@]}"; do
		eval "$stop" || true
	done
	rm -rf "$scratch"
}
scratch=$(mktemp -d)
trap finish EXIT
# POV-Ray looks for its settings under HOME, and says so when they are not
# there: a home of the test's own keeps the user's out.
export HOME=$scratch

need_render() {
	command -v povray >/dev/null || skip "no povray (Debian's povray; .ci/run installs it)"
	convert -version 2>/dev/null | grep -q ImageMagick ||
		skip "no ImageMagick convert (Debian's imagemagick; .ci/run installs it)"
}

# A copy of the example in DIR under the scratch folder, with its batch
# written for the frames FIRST to LAST: only the two frame answers of
# ANSWERS (ANSWERS.TXT unless named) are changed.
batch() {
	local dir=$scratch/$1 first=$2 last=$3 answers=${4:-ANSWERS.TXT}
	mkdir -p "$dir"
	cp -R "$example"/. "$dir"
	sed -i "5s/.*/$first/; 6s/.*/$last/" "$dir/$answers"
	(cd "$dir" && timeout 10 "$program" <"$answers" >/dev/null) || fail "the program ended with status $?"
}

# Makes the final command of DIR's batch also log that it ran, so that a
# test can count its runs: the last line has no line end to come before.
log_final() {
	printf ' && echo ran >>FINAL.LOG' >>"$1/RUN.BAT"
}

# Takes the scene away from line N of DIR's batch: it names one that is
# not there.
lose_scene() {
	sed -i "$2s/SPIN\.POV/GONE.POV/" "$1/RUN.BAT"
}

# README's command given by a few words of it.
readme() {
	readme_command "$readme" "$1" || fail "README lacks a command"
}

# Runs README's command given by WORDS in DIR, within SECONDS, its output in
# DIR/render.log.
run_readme() {
	local dir=$1 seconds=$2 words=$3 command
	command=$(readme "$words") || return
	(cd "$dir" && timeout "$seconds" bash -c "$command" >render.log 2>&1)
}

# The render log's last lines, each cut short, for a failure's report.
log_tail() {
	tail -5 "$1/render.log" | cut -c1-200 >&2
}

frame() {
	printf 'SPIN%04d.png' "$1"
}

# Whether two images are the same pixel for pixel.
same_image() {
	compare -metric AE "$1" "$2" null: 2>/dev/null
}

# Checks that DIR holds the frames FIRST to LAST and no other, each pixel
# for pixel the one in the folder REFERENCE where that holds it too.
frames_match() {
	local dir=$1 first=$2 last=$3 reference=$4 n shared=0
	[ "$(find "$dir" -maxdepth 1 -name 'SPIN*.png' | wc -l)" -eq $((last - first + 1)) ] ||
		fail "$dir does not hold just the frames $first to $last"
	for ((n = first; n <= last; n++)); do
		[ -s "$dir/$(frame "$n")" ] || { log_tail "$dir"; fail "$dir has no $(frame "$n")"; }
		[ -e "$reference/$(frame "$n")" ] || continue
		same_image "$dir/$(frame "$n")" "$reference/$(frame "$n")" ||
			fail "$(frame "$n") in $dir is not the one in $reference"
		shared=$((shared + 1))
	done
	[ "$shared" -gt 0 ] || fail "$dir and $reference share no frame"
}

# Checks that the render in DIR failed at frame N's line and assembled
# nothing: the frame named, no animation and no run of the final command,
# and, where the form gives one, a STATUS other than 0.
failed_at() {
	local dir=$1 n=$2 status=${3:-}
	[ "${status:-1}" -ne 0 ] || fail "a run with a missing scene ended with status 0"
	grep -q "SPIN$(printf '%04d' "$n")" "$dir/render.log" ||
		{ log_tail "$dir"; fail "the failed frame is not named"; }
	[ ! -e "$dir/SPIN.GIF" ] || fail "the animation was made after a failed frame"
	[ ! -e "$dir/FINAL.LOG" ] || fail "the final command ran after a failed frame"
}
