# shellcheck shell=bash
# README's own commands, for the tests and the benchmark that run them, so
# that the command README shows is the one that runs.
#
#   readme_command README WORDS   prints the text after "$ " on the first
#                                 line of README that holds WORDS

readme_command() {
	local line
	if ! line=$(grep -F -e "$2" "$1" | grep -m1 '^ *\$ '); then
		echo "$1 shows no command with $2" >&2
		return 1
	fi
	printf '%s\n' "${line#*\$ }"
}
