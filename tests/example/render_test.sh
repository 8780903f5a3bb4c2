#!/usr/bin/env bash
# Renders the POV-Ray example through the batch the program writes, as
# README shows it: the batch's CRs dropped for a Linux shell, one render a
# frame, then ImageMagick's convert joining the frames.  Checks that every
# frame and the animation exist; skipped (status 77) where POV-Ray or
# ImageMagick is not installed.
#
#   render_test.sh PROGRAM EXAMPLE_DIR
set -euo pipefail

program=$(realpath "$1")
example=$(realpath "$2")
frames=8

skip() {
	echo "SKIP: $* (Debian's povray and imagemagick; .ci/run installs them)"
	exit 77
}
fail() {
	echo "FAIL: $*" >&2
	exit 1
}

command -v povray >/dev/null || skip "no povray"
convert -version 2>/dev/null | grep -q ImageMagick || skip "no ImageMagick convert"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$example"/* "$scratch"
cd "$scratch"
# POV-Ray looks for its settings under HOME, and says so when they are not
# there: a home of the test's own keeps the user's out.
export HOME=$scratch

timeout 10 "$program" <ANSWERS.TXT >/dev/null || fail "the program ended with status $?"
[ "$(tr -cd '\n' <RUN.BAT | wc -c)" -eq "$frames" ] || fail "RUN.BAT does not hold $frames frame lines"
# The render log's last lines, each cut short.
log() { tail -5 render.log | cut -c1-200 >&2; }
tr -d '\r' <RUN.BAT | timeout 120 sh >render.log 2>&1 || { log; fail "the batch failed"; }

for ((i = 1; i <= frames; i++)); do
	frame=$(printf 'SPIN%04d.png' "$i")
	[ -s "$frame" ] || { log; fail "no $frame"; }
done
[ "$(identify SPIN.GIF | wc -l)" -eq "$frames" ] || fail "SPIN.GIF does not hold $frames frames"
echo "rendered $frames frames and SPIN.GIF"
