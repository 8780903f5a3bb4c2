#!/usr/bin/env bash
# Checks what users install: the installed tree, the packages and the manual.
#
#   dist_test.sh install  BUILD_DIR SOURCE_DIR
#   dist_test.sh packages BUILD_DIR VERSION SOURCE_DIR     the .tar.gz and the .deb
#   dist_test.sh zip      BUILD_DIR VERSION SOURCE_DIR     the Windows .zip, run under wine
#   dist_test.sh dos-zip  BUILD_DIR VERSION DOSBOX-RUN   FRAMEWRI.ZIP, run in DOSBox
#   dist_test.sh man      PAGE
#   dist_test.sh docs     SOURCE_DIR VERSION    the version the docs name
set -euo pipefail

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
	echo "FAIL: $*" >&2
	exit 1
}

# Compares a listing, given on standard input, with the expected lines.
same() {
	local what=$1
	shift
	local got
	got=$(sort)
	[ "$got" = "$(printf '%s\n' "$@" | sort)" ] || fail "$what holds:"$'\n'"$got"
}

# DOS text, as both zips carry it: CR LF line ends, printable ASCII.
dostext() {
	! LC_ALL=C grep -q $'[^\r]$' "$1" || fail "$1 has a line without CR LF"
	! LC_ALL=C grep -q $'[^ -~\r]' "$1" || fail "$1 holds a byte DOS may not show"
}

# A package's guide names the pitfalls a render batch meets: CALL before a
# tracer that is a batch, the name cut at 12 characters, and how to append.
guide() {
	dostext "$1"
	grep -q 'CALL' "$1" || fail "$1 does not say CALL"
	grep -q '12 characters' "$1" || fail "$1 does not say where the name is cut"
	grep -qi 'echo\.>>' "$1" || fail "$1 does not say how to append"
	grep -q "$2" "$1" || fail "$1 does not give version $2"
}

# A package's copy of the POV-Ray example, in DIR: the source's files, in
# CR LF where a sixth argument says so, with the wrapper and answers of
# its platform (WRAPPER, ANSWERS) and not the other's (OTHER).
example() {
	local dir=$1 source=$2/examples/povray wrapper=$3 answers=$4 other=$5 crlf=${6:-} file name
	for name in SPIN.POV SPIN0001.INI PERFRAME.TXT "$wrapper" "$answers"; do
		[ -f "$dir/$name" ] || fail "the example in $dir has no $name"
	done
	[ ! -e "$dir/$other" ] || fail "the example in $dir holds the other platform's $other"
	for file in "$dir"/*; do
		name=$(basename "$file")
		[ -f "$source/$name" ] || fail "the example's $name is not the source's"
		if [ -n "$crlf" ]; then
			dostext "$file"
			sed 's/$/\r/' "$source/$name" | cmp -s - "$file" ||
				fail "the example's $name is not the source's in CR LF"
		else
			cmp -s "$source/$name" "$file" || fail "the example's $name is not the source's"
		fi
	done
}

# The listing of a package, less its example, which example() checks.
listing() {
	grep -iv '/examples/povray/.'
}

# README's command that copies the example out of the .deb, run twice
# with ROOT for the .deb's root and a home of the test's own: the second
# run must leave the same copy.
copy_twice() {
	local root=$1 readme=$2/README.md command
	command=$(grep -m1 '^ *\$ mkdir -p .* cp -R /usr/share/doc/framewright/examples' "$readme") ||
		fail "README shows no command that copies the example"
	command=${command#*\$ }
	command=${command//\/usr\/share/$root/usr/share}
	command=${command%% && cd *}
	(HOME=$scratch/home && mkdir -p "$HOME" && eval "$command" && eval "$command") ||
		fail "README's copy of the example fails when run twice"
	diff -r "$root/usr/share/doc/framewright/examples/povray" "$scratch/home/spin" >/dev/null ||
		fail "README's copy, run twice, is not the example"
}

# A short scripted session with the program given as a command, checked by
# the bytes of the batch file it writes.
session() {
	local dir
	dir=$(mktemp -d "$scratch/session.XXXXXX")
	(cd "$dir" && printf 'RUN.BAT\nVividw -g 3 -r\nDTA\nAB\n-1\n1\n' | "$@" >/dev/null) ||
		fail "$* ended with status $?"
	printf 'Vividw -g 3 -r AB-001\r\nVividw -g 3 -r AB0000\r\nVividw -g 3 -r AB0001\r\nDTA' |
		cmp - "$dir/RUN.BAT" || fail "$* wrote the wrong batch"
}

case $1 in
install)
	DESTDIR=$scratch/dest cmake --install "$2" --prefix /opt/framewright >/dev/null
	(cd "$scratch/dest" && find . -type f) | listing | same "the installed tree" \
		./opt/framewright/bin/framewright \
		./opt/framewright/share/man/man1/framewright.1.gz \
		./opt/framewright/share/doc/framewright/rendering.md
	example "$scratch/dest/opt/framewright/share/doc/framewright/examples/povray" "$3" \
		frame.sh ANSWERS.TXT FRAME.BAT
	session "$scratch/dest/opt/framewright/bin/framewright"
	;;
packages)
	version=$3
	cpack --config "$2/CPackConfig.cmake" -B "$scratch/out" >/dev/null
	deb=$scratch/out/framewright_${version}_$(dpkg --print-architecture).deb
	tgz=$scratch/out/framewright-$version-Linux.tar.gz

	dpkg-deb --fsys-tarfile "$deb" | tar -t | listing | same "the .deb" \
		./usr/ ./usr/bin/ ./usr/bin/framewright \
		./usr/share/ ./usr/share/man/ ./usr/share/man/man1/ ./usr/share/man/man1/framewright.1.gz \
		./usr/share/doc/ ./usr/share/doc/framewright/ ./usr/share/doc/framewright/copyright \
		./usr/share/doc/framewright/changelog.gz ./usr/share/doc/framewright/rendering.md \
		./usr/share/doc/framewright/examples/ ./usr/share/doc/framewright/examples/povray/ \
		./usr/share/lintian/ ./usr/share/lintian/overrides/ ./usr/share/lintian/overrides/framewright
	[ "$(dpkg-deb -f "$deb" Package)" = framewright ] || fail "package name"
	[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
	[[ "$(dpkg-deb -f "$deb" Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
		fail "maintainer: not Name <address>"
	[ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "no description"
	dpkg-deb -x "$deb" "$scratch/deb"
	session "$scratch/deb/usr/bin/framewright"
	example "$scratch/deb/usr/share/doc/framewright/examples/povray" "$4" frame.sh ANSWERS.TXT FRAME.BAT
	copy_twice "$scratch/deb" "$4"

	top=framewright-$version-Linux
	tar -tzf "$tgz" | listing | same "the .tar.gz" \
		"$top/LICENSE" "$top/bin/" "$top/bin/framewright" \
		"$top/share/" "$top/share/man/" "$top/share/man/man1/" \
		"$top/share/man/man1/framewright.1.gz" "$top/share/doc/" "$top/share/doc/framewright/" \
		"$top/share/doc/framewright/rendering.md" \
		"$top/share/doc/framewright/examples/" "$top/share/doc/framewright/examples/povray/"
	tar -xzf "$tgz" -C "$scratch"
	session "$scratch/$top/bin/framewright"
	example "$scratch/$top/share/doc/framewright/examples/povray" "$4" frame.sh ANSWERS.TXT FRAME.BAT
	;;
zip)
	cpack --config "$2/CPackConfig.cmake" -B "$scratch/out" >/dev/null
	top=framewright-$3-win64
	cmake -E tar tf "$scratch/out/$top.zip" | listing |
		same "the Windows .zip" "$top/LICENSE" "$top/README.TXT" "$top/framewright.exe" \
		"$top/EXAMPLES/" "$top/EXAMPLES/POVRAY/"
	(cd "$scratch" && cmake -E tar xf "$scratch/out/$top.zip")
	example "$scratch/$top/EXAMPLES/POVRAY" "$4" FRAME.BAT WINDOWS.TXT frame.sh crlf
	dostext "$scratch/$top/LICENSE"
	guide "$scratch/$top/README.TXT" "$3"
	# Alone in its folder, so it must run with no DLL beside it.
	session wine "$scratch/$top/framewright.exe"
	;;
dos-zip)
	# A FreeDOS package, unpacked where it is: no folder of its own.
	cpack --config "$2/CPackConfig.cmake" -B "$scratch/out" >/dev/null
	zip=$scratch/out/FRAMEWRI.ZIP
	cmake -E tar tf "$zip" | same "FRAMEWRI.ZIP" APPINFO/ APPINFO/FRAMEWRI.LSM BIN/ BIN/FRAMEWRI.COM \
		DOC/ DOC/FRAMEWRI/ DOC/FRAMEWRI/README.TXT DOC/FRAMEWRI/LICENSE.TXT
	# Every file deflated: unzip -v names each entry's method.
	unzip -v "$zip" |
		awk 'NF == 8 && $1 ~ /^[0-9]+$/ && $1 > 0 && $2 != "Defl:N" { bad = 1 } END { exit bad }' ||
		fail "FRAMEWRI.ZIP stores a file without deflating it"
	mkdir "$scratch/pkg"
	(cd "$scratch/pkg" && cmake -E tar xf "$zip")
	for txt in APPINFO/FRAMEWRI.LSM DOC/FRAMEWRI/LICENSE.TXT; do
		dostext "$scratch/pkg/$txt"
	done
	readme=$scratch/pkg/DOC/FRAMEWRI/README.TXT
	guide "$readme" "$3"
	# The memory it names is the link map's, 16 bytes a paragraph.
	paras=$(sed -n 's/^ *\(0x[0-9a-f]*\) *__paras = .*/\1/p' "$2/FRAMEWRI.COM.map")
	bytes=$(printf '%d' $((paras * 16)) | sed ':a; s/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/; ta')
	[ "$(grep -c "$bytes bytes" "$readme")" -ge 2 ] ||
		fail "README.TXT does not say $bytes bytes, the link map's"
	lsm=$(tr -d '\r' <"$scratch/pkg/APPINFO/FRAMEWRI.LSM")
	if [ "$(head -1 <<<"$lsm")" != Begin3 ] || [ "$(tail -1 <<<"$lsm")" != End ]; then
		fail "the LSM is not Begin3 ... End"
	fi
	field() { sed -n "s/^$1: *//p" <<<"$lsm"; }
	for f in Title Description Keywords Author Maintained-by Copying-policy; do
		[ -n "$(field "$f")" ] || fail "the LSM has no $f"
	done
	[ "$(field Version)" = "$3" ] || fail "the LSM's version is $(field Version), not $3"
	[[ "$(field Entered-date)" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] ||
		fail "the LSM's date: $(field Entered-date)"
	[ "$(field Platforms)" = DOS ] || fail "the LSM's platforms: $(field Platforms)"
	session "$4" "$scratch/pkg/BIN/FRAMEWRI.COM"
	;;
man)
	# groff prints its warnings but still succeeds; any output fails here.
	warnings=$(groff -man -ww -z "$2" 2>&1)
	[ -z "$warnings" ] || fail "groff: $warnings"
	mandoc -Tlint -W warning "$2" || fail "mandoc found faults"
	;;
docs)
	# The packages' names in the docs, and NEWS's newest section, are this
	# version's.
	cd "$2"
	names=$(grep -ohE 'framewright[-_][0-9]+\.[0-9]+\.[0-9]+' README.md docs/*.md | sort -u)
	[ -n "$names" ] || fail "README.md and docs/ name no package"
	wrong=$(grep -v "^framewright[-_]${3//./\\.}$" <<<"$names" || true)
	[ -z "$wrong" ] || fail "the docs name another version's packages: $wrong"
	newest=$(sed -n 's/^## //p' NEWS.md | head -1)
	[ "$newest" = "$3" ] || fail "NEWS.md's newest section is $newest, not $3"
	;;
*)
	fail "unknown check $1"
	;;
esac
