#!/usr/bin/env bash
# Checks that the builds write byte-identical batches from the same answers.
#
#   same_batch.sh 'COMMAND' 'COMMAND' ...     each starts one build, for
#                                             example 'wine framewright.exe'
set -euo pipefail

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

answers=(
	'RUN.BAT\nVividw -g 3 -r\nDTA *.TGA /ff /r8 /s50 /obobyohed.fli\nCIRB\n1\n3\n'
	'RUN.BAT\nLOGARGS %%1 %%PATH%% %%%%f\n copy 100%% \nAB\n-1001\n-998\n'
	'RUN.BAT\n\n\nF\n9999\n10001\n'
)
for i in "${!answers[@]}"; do
	first=
	for cmd in "$@"; do
		dir=$(mktemp -d "$scratch/run.XXXXXX")
		# shellcheck disable=SC2086 # each command is words to split
		(cd "$dir" && printf "${answers[$i]}" | $cmd >/dev/null) || { echo "FAIL: $cmd ended with $?" >&2; exit 1; }
		if [ -z "$first" ]; then
			first=$dir/RUN.BAT
		elif ! cmp "$first" "$dir/RUN.BAT"; then
			echo "FAIL: answers $i: '$cmd' wrote another batch than '$1'" >&2
			exit 1
		fi
	done
done
echo "$# builds, ${#answers[@]} sets of answers: the same batches"
