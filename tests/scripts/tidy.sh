#!/bin/bash
# Runs clang-tidy, its findings and its status kept.  clang-tidy counts the
# warnings it generated in headers it does not report on, thousands in
# GoogleTest's, and says so even as it passes: that one line is left out.
#
#   tidy.sh CLANG-TIDY [ARGS...]
out=$("$@" 2>&1)
status=$?
grep -v '^[0-9]* warnings\? generated\.$' <<<"$out"
exit $status
