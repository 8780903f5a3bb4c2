#!/bin/sh
# Runs a command in a folder of its own, empty, with no input, and removes
# the folder after: for a runner's test that must not leave its files.
#
#   scratch.sh COMMAND [ARGS...]
dir=$(mktemp -d) || exit 1
(cd "$dir" && "$@" </dev/null)
status=$?
rm -rf "$dir"
exit $status
