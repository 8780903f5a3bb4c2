# The Windows and DOS programs, built beside this one from the same source
# with their toolchains: the tests run them, under wine, in DOSBox and on
# the DOSes QEMU boots, and the release packages them.  Each is made only
# where something needs it, and declared only where its tools are found;
# FRAMEWRIGHT_CROSS_MISSING says what is missing for the others.
include(ExternalProject)
set(FRAMEWRIGHT_CROSS_MISSING)

# fw_cross(NAME TOOLCHAIN BUILD_TYPE TOOL...): the build in build/NAME
# (beside this one) with cmake/TOOLCHAIN.cmake, which needs the tools;
# FRAMEWRIGHT_<NAME>_BUILD is its folder.  It is built with its stand-ins,
# for the tests.
function(fw_cross name toolchain type)
	string(TOUPPER ${name} upper)
	set(missing)
	foreach(tool IN LISTS ARGN)
		string(MAKE_C_IDENTIFIER ${tool} id)
		find_program(FRAMEWRIGHT_TOOL_${id} ${tool})
		if(NOT FRAMEWRIGHT_TOOL_${id})
			list(APPEND missing ${tool})
		endif()
	endforeach()
	if(missing)
		list(JOIN missing " and " missing)
		set(FRAMEWRIGHT_CROSS_MISSING ${FRAMEWRIGHT_CROSS_MISSING}
			"the ${name} build needs ${missing}" PARENT_SCOPE)
		set(FRAMEWRIGHT_${upper}_BUILD "" PARENT_SCOPE)
		return()
	endif()
	set(dir ${CMAKE_BINARY_DIR}/${name})
	ExternalProject_Add(${name}
		SOURCE_DIR ${PROJECT_SOURCE_DIR}
		BINARY_DIR ${dir}
		CMAKE_ARGS
			-DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/${toolchain}.cmake
			-DCMAKE_BUILD_TYPE=${type}
			-DFRAMEWRIGHT_STRICT=${FRAMEWRIGHT_STRICT}
			-DBUILD_TESTING=ON
		BUILD_ALWAYS ON
		INSTALL_COMMAND ""
		EXCLUDE_FROM_ALL ON)
	set(FRAMEWRIGHT_${upper}_BUILD ${dir} PARENT_SCOPE)
endfunction()

fw_cross(windows mingw-w64-x86_64 ${CMAKE_BUILD_TYPE} x86_64-w64-mingw32-g++)
fw_cross(dos dos-i386 MinSizeRel clang++ ld)
