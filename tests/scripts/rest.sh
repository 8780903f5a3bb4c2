#!/bin/sh
# Runs a program, its output thrown away, and then the next reader of its
# input, cat, as a shell runs one command after another on one input:
# what the program left of its input comes out.
#
#   rest.sh PROGRAM [ARGS...]
"$@" >/dev/null && cat
