#!/usr/bin/env bash
# Runs the Windows zip's example, its texts in CR LF, with wine's cmd: the
# batch from WINDOWS.TXT CALLs FRAME.BAT a line, which must hand the
# tracer each frame's options, negative frames too, and refuse a name with
# no frame number.  The tracer and the final command are a stand-in that
# logs its arguments, as no Windows POV-Ray runs here.
#
#   wincmd_test.sh PROGRAM EXAMPLE_DIR README WINE LOGARGS_EXE
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "$0")/common.sh"
wine=$4
logargs=$5

batch run -2 2 WINDOWS.TXT
dir=$scratch/run
cp "$logargs" "$dir/PVENGINE64.EXE"
cp "$logargs" "$dir/MAGICK.EXE"
status=0
(cd "$dir" && timeout 120 "$wine" cmd /c 'CALL RUN.BAT' >render.log 2>&1) || status=$?
[ "$status" -eq 0 ] || { log_tail "$dir"; fail "cmd ended with status $status"; }
want=$(for ((n = -2; n <= 2; n++)); do
	printf '/EXIT -D +FN +ISPIN.POV +OSPIN%04d.png +K%04d +W160 +H120\n' "$n" "$n"
done
echo '-delay 25 -loop 0 SPIN*.png SPIN.GIF')
got=$(cat "$dir/ARGS.LOG" 2>/dev/null || true)
[ "$got" = "$want" ] || fail "the tracer was given"$'\n'"$got"$'\n'"where it should be"$'\n'"$want"

rm "$dir/ARGS.LOG"
(cd "$dir" && timeout 60 "$wine" cmd /c 'CALL FRAME.BAT SPIN.POV +W160 SPI' >short.log 2>&1) || true
grep -q 'SPI: no frame number' "$dir/short.log" ||
	fail "FRAME.BAT took SPI for a frame: $(head -3 "$dir/short.log")"
[ ! -e "$dir/ARGS.LOG" ] || fail "FRAME.BAT ran the tracer for SPI: $(cat "$dir/ARGS.LOG")"
echo "cmd ran FRAME.BAT for frames -2 to 2, each with its clock and image, then the final command"
