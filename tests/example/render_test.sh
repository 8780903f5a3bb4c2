#!/usr/bin/env bash
# Renders the POV-Ray example through the batch, as README shows it, for
# ranges a user gets by changing only the two frame answers: the frames
# and the animation are there, each frame's clock is its number (a frame
# is the same in every range and in the per-frame files' way, and its
# neighbours differ), and a frame that fails stops the run before the
# final command.  Skipped (status 77) without POV-Ray or ImageMagick.
#
#   render_test.sh PROGRAM EXAMPLE_DIR README
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "$0")/common.sh"
need_render

ranges=("1 24" "-3 20" "5 12")
# The ranges, and the per-frame files' way, render side by side.
pids=()
for range in "${ranges[@]}"; do
	read -r first last <<<"$range"
	batch "r$first" "$first" "$last"
	run_readme "$scratch/r$first" 240 "| sh -e" & pids+=($!)
done
batch perframe 1 8 PERFRAME.TXT
run_readme "$scratch/perframe" 120 "| sh -e" & pids+=($!)
for pid in "${pids[@]}"; do
	wait "$pid" || fail "a render ended with status $?"
done

for range in "${ranges[@]}"; do
	read -r first last <<<"$range"
	dir=$scratch/r$first
	# Each range against another that shares frames with it.
	other=$scratch/r1
	[ "$first" -ne 1 ] || other=$scratch/r5
	frames_match "$dir" "$first" "$last" "$other"
	[ "$(identify "$dir/SPIN.GIF" | wc -l)" -eq $((last - first + 1)) ] ||
		fail "SPIN.GIF of $first to $last does not hold $((last - first + 1)) frames"
	for ((n = first; n < last; n++)); do
		! same_image "$dir/$(frame "$n")" "$dir/$(frame $((n + 1)))" ||
			fail "frames $n and $((n + 1)) are the same picture: the clock did not move"
	done
done
frames_match "$scratch/perframe" 1 8 "$scratch/r1"

# The animation runs in frame order, negative frames too: the GIF's first
# frame is nearer the first frame's picture than the second frame's.
distance() {
	compare -metric RMSE "$1" "$2" null: 2>&1 | sed 's/ .*//' || true
}
for index in 0 3; do
	n=$((index - 3))
	here=$(distance "$scratch/r-3/SPIN.GIF[$index]" "$scratch/r-3/$(frame "$n")")
	next=$(distance "$scratch/r-3/SPIN.GIF[$index]" "$scratch/r-3/$(frame $((n + 1)))")
	awk -v a="$here" -v b="$next" 'BEGIN { exit !(a < b) }' ||
		fail "the animation's frame $index is not frame $n ($here against $next)"
done

# A frame whose scene is missing stops the batch there.
batch failing 1 8
log_final "$scratch/failing"
lose_scene "$scratch/failing" 5
status=0
run_readme "$scratch/failing" 120 "| sh -e" || status=$?
failed_at "$scratch/failing" 5 "$status"
[ ! -e "$scratch/failing/$(frame 6)" ] || fail "the batch went on after the failed frame"
echo "rendered 1 to 24, -3 to 20 and 5 to 12, each frame by its clock; a failed frame stopped the batch"
