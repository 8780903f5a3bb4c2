# Static analysis and layout, a lint test each.  clang-tidy and cppcheck
# read the program, the DOS runtime and the harness, with the checks named
# one by one so that a newer tool adds none; clang-format holds the C++ to
# .clang-format, shellcheck reads the scripts and pyflakes the Python.
# Findings are printed; only a strict build fails on them (pyflakes and
# shellcheck fail on any).
list(APPEND harness_sources ${CMAKE_CURRENT_SOURCE_DIR}/harness/bytes.cpp)

fw_find_tool(FRAMEWRIGHT_CLANG_TIDY clang-tidy)
if(FRAMEWRIGHT_CLANG_TIDY)
	set(tidy_strict)
	if(FRAMEWRIGHT_STRICT)
		set(tidy_strict --warnings-as-errors=*)
	endif()
	set(tidy ${CMAKE_CURRENT_SOURCE_DIR}/scripts/tidy.sh ${FRAMEWRIGHT_CLANG_TIDY})
	set(standins ${CMAKE_CURRENT_SOURCE_DIR}/standins)
	set(host_standins ${standins}/logargs.cpp ${standins}/forever.cpp ${standins}/hang.cpp)
	if(NOT WIN32)
		list(APPEND host_standins ${standins}/onebyte.cpp)
	endif()
	add_test(NAME lint.clang-tidy
		COMMAND ${tidy} -p ${CMAKE_BINARY_DIR} --quiet ${tidy_strict}
			${PROJECT_SOURCE_DIR}/PROGRAMS/TRELLAX.cpp ${DOSRT_STREAMS} ${harness_sources}
			${host_standins})
	set_tests_properties(lint.clang-tidy PROPERTIES LABELS lint)
	if(dos_build)
		# The DOS calls, the start-up code and the DOS stand-ins build for
		# DOS alone, so they are read with that build's commands.
		add_test(NAME lint.clang-tidy-dos
			COMMAND ${tidy} -p ${FRAMEWRIGHT_DOS_BUILD} --quiet ${tidy_strict} ${DOSRT_DOS}
				${standins}/launch.cpp ${standins}/chain.cpp ${standins}/spoil.cpp
				${standins}/dosextra.cpp)
		set_tests_properties(lint.clang-tidy-dos PROPERTIES LABELS lint)
	endif()
endif()

fw_find_tool(FRAMEWRIGHT_CPPCHECK cppcheck)
if(FRAMEWRIGHT_CPPCHECK)
	set(cppcheck_strict)
	if(FRAMEWRIGHT_STRICT)
		set(cppcheck_strict --error-exitcode=1)
	endif()
	# cppcheck knows va_start by its name only, not the builtin that the
	# DOS runtime calls, having no <cstdarg>.
	add_test(NAME lint.cppcheck
		COMMAND ${FRAMEWRIGHT_CPPCHECK} --enable=warning,style,performance,portability --std=c++17
			${cppcheck_strict} --inline-suppr --quiet
			-D__builtin_va_start=va_start -D__builtin_va_end=va_end
			${PROJECT_SOURCE_DIR}/PROGRAMS/TRELLAX.cpp
			${CMAKE_CURRENT_SOURCE_DIR}/standins/logargs.cpp
			${DOSRT_STREAMS} ${harness_sources})
	set_tests_properties(lint.cppcheck PROPERTIES LABELS lint)
endif()

fw_find_tool(FRAMEWRIGHT_CLANG_FORMAT clang-format)
if(FRAMEWRIGHT_CLANG_FORMAT)
	file(GLOB_RECURSE cxx CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/PROGRAMS/*.cpp
		${PROJECT_SOURCE_DIR}/platform/*.cpp ${PROJECT_SOURCE_DIR}/platform/*.h
		${PROJECT_SOURCE_DIR}/tests/*.cpp ${PROJECT_SOURCE_DIR}/tests/*.h)
	add_test(NAME lint.clang-format COMMAND ${FRAMEWRIGHT_CLANG_FORMAT} --dry-run -Werror ${cxx}
		${PROJECT_SOURCE_DIR}/platform/dos/include/cstdio
		${PROJECT_SOURCE_DIR}/platform/dos/include/cstdint)
	set_tests_properties(lint.clang-format PROPERTIES LABELS lint)
endif()

# The shell scripts, found where they live (tools/, bench/, examples/, tests/ and
# .ci/run) by their first line, so that a new one is read with no list to
# add it to.
file(GLOB_RECURSE script_rooms CONFIGURE_DEPENDS LIST_DIRECTORIES false ${PROJECT_SOURCE_DIR}/tools/*
	${PROJECT_SOURCE_DIR}/bench/* ${PROJECT_SOURCE_DIR}/examples/* ${CMAKE_CURRENT_SOURCE_DIR}/*)
set(shell_scripts ${PROJECT_SOURCE_DIR}/.ci/run)
foreach(file IN LISTS script_rooms)
	file(STRINGS ${file} first LIMIT_COUNT 1 LIMIT_INPUT 80)
	if(first MATCHES "^#!(/bin/sh|/bin/bash|/usr/bin/env (ba)?sh)$|^# shellcheck shell=")
		list(APPEND shell_scripts ${file})
	endif()
endforeach()

# The shell and CMake held to the C++'s columns.
file(GLOB_RECURSE cmake_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/*.cmake
	${PROJECT_SOURCE_DIR}/platform/*.cmake ${PROJECT_SOURCE_DIR}/packaging/*.cmake.in
	${CMAKE_CURRENT_SOURCE_DIR}/*.cmake ${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt)
add_test(NAME lint.columns COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/columns.sh ${shell_scripts}
	${PROJECT_SOURCE_DIR}/CMakeLists.txt ${cmake_files})
set_tests_properties(lint.columns PROPERTIES LABELS lint)

fw_find_tool(FRAMEWRIGHT_SHELLCHECK shellcheck)
if(FRAMEWRIGHT_SHELLCHECK)
	add_test(NAME lint.shellcheck COMMAND ${FRAMEWRIGHT_SHELLCHECK} -x ${shell_scripts})
	set_tests_properties(lint.shellcheck PROPERTIES LABELS lint)
endif()

fw_find_tool(FRAMEWRIGHT_PYFLAKES pyflakes3)
if(FRAMEWRIGHT_PYFLAKES)
	file(GLOB python_sources ${CMAKE_CURRENT_SOURCE_DIR}/emu/*.py)
	add_test(NAME lint.pyflakes COMMAND ${FRAMEWRIGHT_PYFLAKES} ${python_sources}
		${PROJECT_SOURCE_DIR}/tools/dosemu.py ${PROJECT_SOURCE_DIR}/bench/doscount.py)
	set_tests_properties(lint.pyflakes PROPERTIES LABELS lint)
endif()
