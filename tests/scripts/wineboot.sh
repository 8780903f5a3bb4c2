#!/bin/sh
# Makes the wine prefix WINEPREFIX names, once before any test needs it,
# and starts the one wine server of the run.  A server left by an earlier
# run is ended first, and waited for; the prefix's folder must be there for
# the server to start.  The server and the services wineboot starts outlive
# this script: their output goes to LOG, not to CTest, which would wait
# for them, and LOG is shown where the set-up fails.
#
#   wineboot.sh WINE WINESERVER LOG
wine=$1 server=$2 log=$3
"$server" -k 2>/dev/null
"$server" -w
mkdir -p "$WINEPREFIX" || exit 1
if ! { "$server" -p && "$wine" wineboot --init; } </dev/null >"$log" 2>&1; then
	cat "$log"
	exit 1
fi
