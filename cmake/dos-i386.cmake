# Builds FRAMEWRI.COM, a real-mode DOS program for a 386 or later, with
# Debian's clang (-m16) and binutils' ld; the C++ runtime is the project's
# own, in platform/dos/.  -march=i386 matters: without it clang's 16-bit
# code uses instructions that a 386, and DOSBox, do not have.  Build it
# MinSizeRel (-Os), as the dos preset does: a .COM has 64 KiB.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(FRAMEWRIGHT_DOS ON)

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET i386-unknown-linux-code16)
find_program(CMAKE_LINKER NAMES ld.bfd ld REQUIRED)
find_program(FRAMEWRIGHT_OBJCOPY NAMES objcopy REQUIRED)

# Hosted, not freestanding, so that main stays main; -fno-builtin keeps
# clang from putting library calls of its own choosing in the place of ours.
# -mregparm=3 passes a call's first three arguments in registers, not on
# the stack: a tenth of the program's bytes, and each call's pushes, saved.
# The start-up code's calls of main and fw_exit (start.cpp) pass theirs so.
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -fno-builtin -fno-pic -fno-pie -fno-exceptions -fno-rtti \
-fno-asynchronous-unwind-tables -fno-stack-protector -nostdinc++ -ffunction-sections -fdata-sections \
-mregparm=3")

# Compiler checks cannot link without the runtime.  A .COM is linked by the
# project's own rule, in two steps: an ELF link that drops every section
# nothing uses (a function or a datum each), writing its link map beside
# the program (FRAMEWRI.COM.map) for the tools and tests that read the
# layout, and then the bare image.  A .COM is one segment, code and data
# alike, so the ELF's one segment is writable and executable by design.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_CXX_LINK_EXECUTABLE
	"<CMAKE_LINKER> -m elf_i386 -T ${CMAKE_CURRENT_LIST_DIR}/../platform/dos/com.ld --gc-sections \
--no-warn-rwx-segments -Map=<TARGET>.map <OBJECTS> -o <TARGET>.elf"
	"${FRAMEWRIGHT_OBJCOPY} -O binary <TARGET>.elf <TARGET>")
