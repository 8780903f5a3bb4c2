#!/bin/sh
# Renders one frame of a POV-Ray scene for a line of a Framewright batch,
# so that one scene serves any range of frames:
#
#   sh frame.sh SCENE [POV-RAY-OPTION ...] NAME
#
# NAME is what the batch line ends with, the trace file's four-character
# prefix and the frame number (SPIN0007, SPIN-003, SPIN10000).  POV-Ray
# renders SCENE with the clock at the frame number into NAME.png, with no
# preview window; the options come after, so they can change that.
# POVRAY names the tracer (povray unless set).
me=frame.sh
if [ $# -lt 2 ]; then
	echo "usage: sh $me SCENE [POV-RAY-OPTION ...] NAME" >&2
	exit 2
fi
scene=$1
shift
# The last word is the name, and the options stay in "$@", in order.
left=$#
for word; do
	left=$((left - 1))
	if [ "$left" -eq 0 ]; then
		name=$word
	else
		set -- "$@" "$word"
	fi
	shift
done
frame=${name#????}
case $frame in
'' | - | *[!0-9-]* | ?*-*)
	echo "$me: $name: no frame number after a four-character prefix" >&2
	exit 2
	;;
esac
"${POVRAY:-povray}" -D +FN "+I$scene" "+O$name.png" "+K$frame" "$@"
status=$?
if [ "$status" -ne 0 ]; then
	echo "$me: frame $name failed: POV-Ray ended with status $status" >&2
	exit "$status"
fi
