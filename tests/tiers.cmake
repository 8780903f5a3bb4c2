# What a tier is, and how one is added: the features a platform may offer,
# and the calls that declare a tier, tests/CMakeLists.txt's list of them.
#
#   fw_add_tier(NAME ...)      a tier of any kind
#   fw_dos_tier(NAME ...)      a DOS tier: FRAMEWRI.COM through a DOS runner of tools/
#   fw_qemu_dos(VAR "what")    a DOS that QEMU boots: its floppy, in VAR_FOUND
#   fw_shell(FEATURE ...)      a command interpreter that runs the Linux build's batches
#   fw_standins_dir(VAR BUILD) the stand-ins of a build
#
# Each says its arguments and what it sets in the caller's scope where it
# stands.  fw_add_tier writes NAME.tier beside the driver and adds the
# table's tests; the others end in it or feed the Linux tier's call.

# The stand-ins of the build in folder BUILD are in this folder of it.
function(fw_standins_dir var build)
	set(${var} ${build}/tests/standins PARENT_SCOPE)
endfunction()

set(sanitizer_env)
if(FRAMEWRIGHT_SANITIZE)
	# A distinct status for a sanitizer's finding, which no case expects.
	set(sanitizer_env ASAN_OPTIONS=exitcode=86:detect_leaks=1
		UBSAN_OPTIONS=exitcode=86:print_stacktrace=1)
endif()

# What a platform may offer a run, and what a case that needs it misses
# where it is lacking.  A tier names those it offers; a case those it
# needs, or !name for one it must not have.
set(features
	"crlf-console: a console that ends lines with CR LF"
	"ctrlz-eof: Ctrl-Z ending console input, as on DOS and Windows"
	"dev-full: /dev/full, Linux's device that opens and refuses every write"
	"dev-stdout: /dev/stdout as a file name that the program itself opens"
	"mount-ns: a mount namespace that the program's file opens see (unshare -rm)"
	"fsize: a limit past which the program's writes fail (RLIMIT_FSIZE, or on DOS a full disk)"
	"closed-stdin: standard input closed as a descriptor"
	"pipes: a live pipe to the program, answered prompt by prompt"
	"shared-stdin: standard input shared with what runs after the program"
	"nul-device: NUL as a device that takes every write and leaves no file"
	"dos-names: DOS's file names, where a name that is blank or begins with a space is none"
	"write-protected: a write-protected drive, R: (dosbox-run mounts one)"
	"dos-session: a DOS session that runs several programs in one memory, with LAUNCH.COM and CHAIN.COM"
	"wine-cmd: wine's cmd, with the Windows build's stand-in tracer, to run the batches"
	"dosbox-shell: DOSBox's shell, with the DOS build's stand-in tracer, to run the batches"
	"freecom-shell: FreeCOM, FreeDOS's shell, to run the batches (floppy: FRAMEWRIGHT_FREEDOS_IMAGE)"
	"msdos-command: COMMAND.COM, MS-DOS's shell, to run the batches (floppy: FRAMEWRIGHT_MSDOS_IMAGE)"
	"mem: DOS's MEM, whose MEM /DEBUG reports the memory (MS-DOS's lists the chain of blocks)"
	"share: SHARE loaded, so that DOS checks every second open of a file"
	"faulty-standins: faulty programs built for the tier, that write, print or wait for ever"
	"onebyte-standin: a program built for the tier that runs the real one and spoils a byte of its batch")

# Seconds a run may take whose start is slow: under wine, in DOSBox, on a
# DOS booted under QEMU; the harness allows it for the shells and the
# driver run by its own tests too.
set(slow_start 30)

# Adds a tier: the whole table of cases, and the tests around it, run
# against one build of the program on one platform.  Its facts go to
# NAME.tier beside the driver, which reads them; run by hand with no
# options, the driver takes linux.tier.
#
#   fw_add_tier(NAME PROGRAM path STANDINS dir DEADLINE s LONG_DEADLINE s
#               [WRAP word...]        what starts a program there (wine, valgrind)
#               [OFFERS feature...]   what the platform is like (see above)
#               [NAMES word...]       a command printing the name a file gets there
#               [REST word...]        what runs the program and then the next reader of its input
#               [MORE "key value"...] more facts: the shells' (fw_shell)
#               [ENV name=value...] [FIXTURES fixture...]
#               [LABEL label]         the tests' label, if not NAME
#               [ROWS_FIXTURES filter fixture...]) what the rows a gtest filter takes need
#
# DEADLINE bounds each run of the program, LONG_DEADLINE those that write
# the whole range; CTest's timeout is only a backstop behind them.
function(fw_add_tier name)
	cmake_parse_arguments(PARSE_ARGV 1 T "" "PROGRAM;STANDINS;DEADLINE;LONG_DEADLINE;LABEL"
		"WRAP;OFFERS;NAMES;REST;MORE;ENV;FIXTURES;ROWS_FIXTURES")
	set(facts "name ${name}" "program ${T_PROGRAM}" "standins ${T_STANDINS}" "deadline ${T_DEADLINE}"
		"long-deadline ${T_LONG_DEADLINE}" "slow-start ${slow_start}"
		"scratch ${CMAKE_CURRENT_BINARY_DIR}/scratch/${name}")
	foreach(key wrap offers names rest env)
		string(TOUPPER ${key} upper)
		foreach(word IN LISTS T_${upper})
			list(APPEND facts "${key} ${word}")
		endforeach()
	endforeach()
	foreach(word IN LISTS sanitizer_env)
		list(APPEND facts "env ${word}")
	endforeach()
	foreach(feature IN LISTS features)
		list(APPEND facts "feature ${feature}")
	endforeach()
	list(APPEND facts ${T_MORE})
	list(JOIN facts "\n" facts)
	set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}.tier)
	file(GENERATE OUTPUT ${file} CONTENT "${facts}\n")

	math(EXPR backstop "4 * ${T_LONG_DEADLINE} + 120")
	set(label ${name})
	if(T_LABEL)
		set(label ${T_LABEL})
	endif()
	set(props TIMEOUT ${backstop} LABELS ${label})
	if(T_FIXTURES)
		list(APPEND props FIXTURES_REQUIRED "${T_FIXTURES}")
	endif()
	# The rows of ROWS_FIXTURES' filter apart, with its fixtures; the rest
	# without them, so that one case by name runs one test.
	set(filter "*")
	set(rows)
	if(T_ROWS_FIXTURES)
		list(POP_FRONT T_ROWS_FIXTURES rows)
		set(filter "-${rows}")
	endif()
	gtest_discover_tests(framewright_e2e
		TEST_PREFIX ${name}.
		TEST_FILTER ${filter}
		EXTRA_ARGS --tier=${file}
		DISCOVERY_MODE PRE_TEST
		NO_PRETTY_VALUES
		PROPERTIES ${props})
	if(rows)
		gtest_discover_tests(framewright_e2e
			TEST_PREFIX ${name}.
			TEST_FILTER ${rows}
			EXTRA_ARGS --tier=${file}
			DISCOVERY_MODE PRE_TEST
			NO_PRETTY_VALUES
			PROPERTIES ${props} FIXTURES_REQUIRED "${T_ROWS_FIXTURES}")
	endif()
endfunction()

# A command interpreter that runs the batches the Linux build writes, a
# feature of the Linux tier: the words before a line that run it there,
# and the stand-ins built for its platform, its tracer among them.  Every
# tier writes the same bytes, as the table shows, so once is enough.
# Appends the feature to shells and its facts to shell_facts, in the
# caller's scope, for the Linux tier's call; the harness reads them into
# one map, by feature (tier.h).
#
#   fw_shell(FEATURE STANDINS dir WORDS word...)
macro(fw_shell feature)
	cmake_parse_arguments(S "" "STANDINS" "WORDS" ${ARGN})
	list(APPEND shells ${feature})
	list(APPEND shell_facts "shell-standins ${feature} ${S_STANDINS}")
	foreach(word IN LISTS S_WORDS)
		list(APPEND shell_facts "shell ${feature} ${word}")
	endforeach()
endmacro()
set(shells)
set(shell_facts)
set(dos_standins)

# The DOS tiers: FRAMEWRI.COM run by a DOS runner of tools/ (one DOS a
# run), with LAUNCH.COM as the loader or the next reader of its input,
# and that DOS's shell running the Linux build's batches as a feature of
# the Linux tier.  DOS has no pipes and none of Linux's devices to offer,
# but its own NUL, sessions that run programs one after another in one
# memory, and DOS's names.
#
#   fw_dos_tier(NAME RUNNER script [SHELL feature] [OFFERS ...] [ENV ...] [LABEL label])
#
# SHELL offers that DOS's shell to the Linux tier (fw_shell), its runner
# with the tier's ENV; the first call sets dos_standins and has the Linux
# tier's DOS runners keep their scratch beside the run's (linux_env), in
# the caller's scope.
macro(fw_dos_tier name)
	cmake_parse_arguments(D "" "RUNNER;SHELL;LABEL" "OFFERS;ENV" ${ARGN})
	if(NOT dos_standins)
		fw_standins_dir(dos_standins ${FRAMEWRIGHT_DOS_BUILD})
		list(APPEND linux_env DOS_RUN_BESIDE=1)
	endif()
	if(D_SHELL)
		fw_shell(${D_SHELL} STANDINS ${dos_standins} WORDS ${D_RUNNER} --shell)
		list(APPEND linux_env ${D_ENV})
	endif()
	fw_add_tier(${name}
		PROGRAM ${FRAMEWRIGHT_DOS_BUILD}/FRAMEWRI.COM
		STANDINS ${dos_standins}
		WRAP ${D_RUNNER}
		OFFERS crlf-console ctrlz-eof shared-stdin dos-session nul-device dos-names ${D_OFFERS}
		NAMES ${D_RUNNER} --name
		REST env DOS_RUN_REST=${dos_standins}/LAUNCH.COM
		DEADLINE ${slow_start} LONG_DEADLINE 120
		ENV DOS_RUN_BESIDE=1 ${D_ENV}
		LABEL ${D_LABEL})
endmacro()

# The real DOSes, booted under QEMU from a floppy that a cache variable
# names, one boot a run, drive C: a disk made for the run and checked with
# fsck.fat after each: FreeDOS (GPL-2) and MS-DOS 4.00 (Microsoft's MIT
# source).  Neither floppy is the project's, so they stay out of the tree,
# and without one its tier is left out, as other tiers are without their
# tools.  A full disk is a nearly full C:.
#
#   fw_qemu_dos(var "what it is")  sets var_FOUND: the floppy, or "" where the tier is left out
#
# The floppy is the cache variable's value where -D gave one, else the
# environment variable's of the same name at each configure; a relative
# path is taken from the current directory, and a file that is not there
# stops the configure.
function(fw_qemu_dos var what)
	set(${var} "" CACHE FILEPATH "The ${what} boot floppy (gzipped or not); none leaves its tier out")
	if("${${var}}" STREQUAL "${${var}_FROM_ENV}")
		set(value "$ENV{${var}}")
		if(value)
			file(REAL_PATH "${value}" value BASE_DIRECTORY "$ENV{PWD}")
		endif()
		set(${var} "${value}" CACHE FILEPATH "" FORCE)
		set(${var}_FROM_ENV "${value}"
			CACHE INTERNAL "the value ${var} last took from the environment")
	elseif(NOT IS_ABSOLUTE "${${var}}")
		file(REAL_PATH "${${var}}" value BASE_DIRECTORY "$ENV{PWD}")
		set(${var} "${value}" CACHE FILEPATH "" FORCE)
	endif()
	set(found "")
	if(${var} AND NOT EXISTS "${${var}}")
		message(FATAL_ERROR "no ${what} boot floppy at ${${var}}"
			" (-D${var}=PATH or the environment variable ${var})")
	endif()
	if(FRAMEWRIGHT_CROSS_TIERS AND FRAMEWRIGHT_DOS_BUILD)
		if(${var})
			fw_find_tool(FRAMEWRIGHT_QEMU qemu-system-i386)
			fw_find_tool(FRAMEWRIGHT_MTOOLS mcopy)
			fw_find_tool(FRAMEWRIGHT_FSCK_FAT fsck.fat)
			if(FRAMEWRIGHT_QEMU AND FRAMEWRIGHT_MTOOLS AND FRAMEWRIGHT_FSCK_FAT)
				set(found ${${var}})
			endif()
		else()
			fw_lacking(
				"the ${what} boot floppy (-D${var}=PATH or the environment variable ${var})"
				"its tier is")
		endif()
	endif()
	set(${var}_FOUND "${found}" PARENT_SCOPE)
endfunction()
