#!/bin/sh
# Fails, naming each, on a line wider than the 110 columns the C++ keeps
# (.clang-format), a tab counted to the next multiple of 8.
#
#   columns.sh FILE...
expand -t 8 -- "$@" >/dev/null || exit 2
status=0
for file in "$@"; do
	expand -t 8 -- "$file" |
		awk -v file="$file" 'length > 110 { print file ":" NR ": " length " columns"; bad = 1 }
			END { exit bad }' || status=1
done
exit $status
