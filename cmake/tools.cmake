# What this machine lacks for some tests: a strict build, which must run
# them all, stops; any other leaves them out and says which.
#
#   fw_lacking("what is missing" "the tests that go")
function(fw_lacking what tests)
	if(FRAMEWRIGHT_STRICT)
		message(FATAL_ERROR "The strict build needs ${what}")
	endif()
	message(STATUS "missing ${what}: ${tests} left out")
endfunction()

# Finds a tool that some tests need (fw_lacking where it is missing).
#
#   fw_find_tool(var name [WHAT "the tests it runs"])
function(fw_find_tool var name)
	cmake_parse_arguments(PARSE_ARGV 2 F "" "WHAT" "")
	find_program(${var} ${name})
	if(NOT ${var})
		if(NOT F_WHAT)
			set(F_WHAT "its tests are")
		endif()
		fw_lacking("${name} (.ci/run installs it)" "${F_WHAT}")
	endif()
endfunction()
