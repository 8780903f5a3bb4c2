# Builds formats.cpp as the DOS build builds the program, with its
# compiler and flags from its compile_commands.json: every literal format
# must build, warnings as errors, and a format that is not a literal must
# be the one error that names the rule.
#
#   cmake -DBUILD=build/dos -DSOURCE=tests/dosrt/formats.cpp -P formats.cmake
file(READ ${BUILD}/compile_commands.json json)
string(JSON count LENGTH "${json}")
math(EXPR last "${count} - 1")
set(command)
foreach(i RANGE ${last})
	string(JSON file GET "${json}" ${i} file)
	if(file MATCHES "TRELLAX\\.cpp$")
		string(JSON command GET "${json}" ${i} command)
	endif()
endforeach()
if(NOT command)
	message(FATAL_ERROR "${BUILD}/compile_commands.json has no command for the program")
endif()
separate_arguments(words UNIX_COMMAND "${command}")
list(FIND words -o at)
math(EXPR file "${at} + 1")
list(REMOVE_AT words ${at} ${file}) # -o and its file
list(FILTER words EXCLUDE REGEX "TRELLAX\\.cpp$|^-c$|^-Werror$")
set(message "a printf format must be a string literal")

execute_process(COMMAND ${words} -Werror -DFW_NONLITERAL=0 -fsyntax-only ${SOURCE}
	RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE err)
if(NOT rc EQUAL 0)
	message(FATAL_ERROR "the literal formats do not build:\n${err}")
endif()

# The compiler's own -Wformat-security warning stands beside the error.
execute_process(COMMAND ${words} -DFW_NONLITERAL=1 -fsyntax-only ${SOURCE}
	RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_VARIABLE err)
string(REGEX MATCHALL "error:[^\n]*" errors "${err}")
list(LENGTH errors n)
if(rc EQUAL 0 OR NOT n EQUAL 1 OR NOT errors MATCHES "${message}")
	message(FATAL_ERROR "a format that is not a literal must be one error, \"${message}\"; "
		"the compiler said (status ${rc}, ${n} errors):\n${err}")
endif()
message(STATUS "one error: ${errors}")
