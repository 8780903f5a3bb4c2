# Finds a tool that some tests need; they are left out where it is missing,
# except in a strict build, which must run them all.
function(fw_find_tool var name)
	find_program(${var} ${name})
	if(NOT ${var})
		if(FRAMEWRIGHT_STRICT)
			message(FATAL_ERROR "The strict build needs ${name}; .ci/run installs it")
		endif()
		message(STATUS "${name} not found: its tests are left out")
	endif()
endfunction()
