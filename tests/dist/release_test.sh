#!/usr/bin/env bash
# Checks that a release can be trusted: the release's packages, built in
# two clean clones of the same commit at different paths and different
# times, are byte-identical; SHA256SUMS checks; lintian finds no error or
# warning in the .deb.  It builds the packages only: the tests they pass
# are the ci workflow's, which the release workflow runs first.
#
#   tests/dist/release_test.sh [REPOSITORY]      default: this checkout's HEAD
#
# The release is built strict, every tier there, so it needs what the ci
# workflow needs: .ci/packages installed, and both boot floppies named by
# FRAMEWRIGHT_FREEDOS_IMAGE and FRAMEWRIGHT_MSDOS_IMAGE (.ci/run names
# those in ../shared/).
set -euo pipefail

fail() {
	echo "FAIL: $*" >&2
	exit 1
}

for var in FRAMEWRIGHT_FREEDOS_IMAGE FRAMEWRIGHT_MSDOS_IMAGE; do
	[ -f "${!var:-}" ] || fail "the release needs $var to name its boot floppy${!var:+, not ${!var}}"
	printf -v "$var" '%s' "$(realpath "${!var}")"
	export "${var?}"
done

export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
repo=$(realpath "${1:-$(dirname "$0")/../..}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A build's log is kept, outside the folder that goes, where it fails.
build() {
	local log
	log=$(mktemp --suffix=.log)
	git clone --quiet "$repo" "$1"
	(cd "$1" && cmake --preset ci && cmake --build --preset release-dist) >"$log" 2>&1 ||
		{ tail -40 "$log" >&2; fail "building the release in $1 failed; the whole log: $log"; }
	rm "$log"
}

build "$scratch/a"
sleep 2 # a later time, which must not show in the packages
build "$scratch/second-clone-at-a-longer-path"
one=$scratch/a/build/dist
two=$scratch/second-clone-at-a-longer-path/build/dist

ls -l "$one"
[ "$(ls "$one")" = "$(ls "$two")" ] || fail "the two releases hold different files"
for f in "$one"/*; do
	cmp "$f" "$two/$(basename "$f")" || fail "$(basename "$f") differs between the two builds"
done
(cd "$one" && sha256sum -c SHA256SUMS) || fail "SHA256SUMS does not check"
for kind in '*.deb' '*.tar.gz' '*win64.zip' FRAMEWRI.ZIP; do
	compgen -G "$one/$kind" >/dev/null || fail "no $kind in the release"
done
lintian --fail-on error,warning --info "$one"/*.deb || fail "lintian"
echo "release: reproducible, checksummed and lintian-clean"
