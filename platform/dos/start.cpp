// What a DOS program needs around main: the start-up code and the exit.
#include "rt.h"
#include "sys.h"

// DOS loads a .COM at 100h in a memory block of its own, CS = DS = ES =
// SS, with SP at FFFEh, even where the block is smaller than 64 KiB.  So
// before anything touches the stack or the BSS, the block's size, the
// word at 2 in the PSP less the program's segment, is held against what
// the image, the BSS and the stack reserve take (__paras, from com.ld).
// Too small: a message on standard error, with SP moved into the block
// for the int 21h calls' own pushes, and DOS's status for too little
// memory, 8.  Smaller than 64 KiB but enough: the stack starts at the
// block's top.  Then the upper half of ESP is cleared, since the compiled
// code addresses the stack through ESP, the direction flag cleared for
// the string instructions, the BSS zeroed, and main's status handed to
// fw_exit.  DOSBox enters with ESP's upper half and the direction flag
// already clear, so no test there can see either step missing.  The
// linker script puts this first, at 100h.
asm(R"(
	.section .text.start, "ax"
	.globl _start
_start:
	movw	%cs, %ax
	movw	0x2, %dx
	subw	%ax, %dx
	cmpw	$0x1000, %dx
	jae	1f
	movw	%dx, %cx
	shlw	$4, %dx
	movw	%dx, %sp
	cmpw	$__paras, %cx
	jb	2f
1:	movzwl	%sp, %esp
	cld
	movw	$__bss_start, %di
	movw	$__bss_end, %cx
	subw	%di, %cx
	xorb	%al, %al
	rep stosb
	calll	fw_start
	pushl	fw_argv
	pushl	fw_argc
	calll	main
	pushl	%eax
	calll	fw_exit
2:	movw	$0x4000, %ax
	movw	$2, %bx
	movw	$3f - 4f, %cx
	movw	$4f, %dx
	int	$0x21
	movw	$0x4c08, %ax
	int	$0x21
4:	.ascii	"Not enough memory\r\n"
3:
	.text
)");

extern "C" {

void fw_start();
[[noreturn]] void fw_exit(int status);

// main's arguments.  The program takes none; a test stand-in that does
// links its own fw_args, which makes them of the command tail.
int fw_argc;
char **fw_argv;
__attribute__((weak)) void fw_args(int *argc, char ***argv);

void
fw_start()
{
	::dosrt::init();
	if (fw_args != nullptr)
		fw_args(&fw_argc, &fw_argv);
}

// main has returned: standard output is written out and the open file
// closed, as C's exit does, and DOS is given main's status.
void
fw_exit(int status)
{
	::dosrt::finish();
	::dosrt::sys::exit(status);
}
}
