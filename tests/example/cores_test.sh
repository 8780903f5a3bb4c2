#!/usr/bin/env bash
# Renders the POV-Ray example's frames side by side with README's commands,
# GNU parallel's and xargs's: every frame pixel for pixel the serial
# render's and the final command run once, after them; a failed frame
# stops the run with no final command; and a run stopped midway resumes
# with only the frames it did not finish.  Skipped (status 77) without
# POV-Ray, ImageMagick or GNU parallel.
#
#   cores_test.sh PROGRAM EXAMPLE_DIR README
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "$0")/common.sh"
need_render
parallel --version 2>/dev/null | grep -q 'GNU parallel' ||
	skip "no GNU parallel (Debian's parallel; .ci/run installs it)"

last=12
# A run of the frame lines and the final command, by README's command
# named by WORDS, in DIR.
side_by_side() {
	local dir=$1 words=$2
	run_readme "$dir" 60 "> run.sh"
	run_readme "$dir" 120 "$words"
}

pids=()
batch serial 1 "$last"
run_readme "$scratch/serial" 120 "| sh -e" & pids+=($!)
for form in parallel xargs; do
	batch "$form" 1 "$last"
	log_final "$scratch/$form"
	batch "$form-failing" 1 "$last"
	log_final "$scratch/$form-failing"
	lose_scene "$scratch/$form-failing" 5
done
side_by_side "$scratch/parallel" "parallel --resume-failed" & pids+=($!)
side_by_side "$scratch/xargs" "xargs -d" & pids+=($!)
for pid in "${pids[@]}"; do
	wait "$pid" || fail "a render ended with status $?"
done
for form in parallel xargs; do
	frames_match "$scratch/$form" 1 "$last" "$scratch/serial"
	[ "$(cat "$scratch/$form/FINAL.LOG")" = ran ] || fail "the final command did not run once ($form)"
	[ "$(identify "$scratch/$form/SPIN.GIF" | wc -l)" -eq "$last" ] ||
		fail "SPIN.GIF does not hold $last frames ($form)"
done

status=0
side_by_side "$scratch/parallel-failing" "parallel --resume-failed" || status=$?
failed_at "$scratch/parallel-failing" 5 "$status"
status=0
side_by_side "$scratch/xargs-failing" "xargs -d" || status=$?
failed_at "$scratch/xargs-failing" 5 "$status"

# Stopped as Ctrl-C stops it, the whole run at once, two frames at a time,
# once some frames are done; then the same command again.
dir=$scratch/resumed
batch resumed 1 "$last"
log_final "$dir"
run_readme "$dir" 60 "> run.sh"
done_frames() {
	awk -F'\t' 'NR > 1 && $7 == 0 && $8 == 0' "$dir/frames.log" 2>/dev/null | wc -l
}
(cd "$dir" && PARALLEL=-j2 exec setsid bash -c "$(readme "parallel --resume-failed")" \
	>render.log 2>&1) &
run=$!
for ((tries = 0; tries < 600 && $(done_frames) < 3; tries++)); do
	sleep 0.1
done
kill -INT -- "-$run" 2>/dev/null || true
wait "$run" && fail "the run ended of itself before it was stopped"
first=$(done_frames)
if [ "$first" -lt 3 ] || [ "$first" -ge "$last" ]; then
	fail "the stopped run finished $first of $last frames"
fi
[ ! -e "$dir/FINAL.LOG" ] || fail "the final command ran in a stopped run"
touch -d '2000-01-01' "$dir"/SPIN*.png
before=$(wc -l <"$dir/frames.log")
status=0
run_readme "$dir" 120 "parallel --resume-failed" || status=$?
[ "$status" -eq 0 ] || { log_tail "$dir"; fail "the resumed run ended with status $status"; }
again=$(($(wc -l <"$dir/frames.log") - before))
[ "$again" -eq $((last - first)) ] ||
	fail "the resumed run rendered $again frames, where $((last - first)) were not done"
old=$(find "$dir" -name 'SPIN*.png' ! -newermt '2000-01-02' | wc -l)
[ "$old" -eq "$first" ] || fail "the resumed run rendered again frames that were done ($old kept of $first)"
frames_match "$dir" 1 "$last" "$scratch/serial"
[ "$(cat "$dir/FINAL.LOG")" = ran ] || fail "the final command did not run once after resuming"
echo "parallel and xargs rendered the serial frames; a failed frame stopped them;" \
	"a run stopped after $first frames resumed with the other $again"
