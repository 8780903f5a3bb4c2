# Finds a tool that some tests need; they are left out where it is missing,
# except in a strict build, which must run them all.  WHAT, where given,
# says which tests go.
#
#   fw_find_tool(var name [WHAT "the tests it runs"])
function(fw_find_tool var name)
	cmake_parse_arguments(PARSE_ARGV 2 F "" "WHAT" "")
	find_program(${var} ${name})
	if(NOT ${var})
		if(FRAMEWRIGHT_STRICT)
			message(FATAL_ERROR "The strict build needs ${name}; .ci/run installs it")
		endif()
		if(NOT F_WHAT)
			set(F_WHAT "its tests are")
		endif()
		message(STATUS "${name} not found: ${F_WHAT} left out")
	endif()
endfunction()
