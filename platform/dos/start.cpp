// What a DOS program needs around main: the start-up code and the exit.
#include "rt.h"
#include "sys.h"

// DOS loads a .COM at 100h in a memory block of its own, CS = DS = ES =
// SS, with SP at FFFEh, even where the block is smaller than 64 KiB.  So
// before anything touches the stack or the BSS, the block's size, the
// word at 2 in the PSP less the program's segment, is held against what
// the image, the BSS and the stack reserve take (__paras, from com.ld).
// Smaller than 64 KiB: the stack starts at the block's top, and too small
// is a message on standard error, from inside the block, and DOS's status
// for too little memory, 8.
//
// The compiled code needs a 386, so the CPU is found next, with the
// stack in the block for its pushes: FLAGS bits 12-15 stay set on an 8086
// or 186 and cannot be set on a 286 in real mode.  Below a 386, a message
// and status 9.  Up to there, every instruction is an 8086's.
//
// Then the upper half of ESP is cleared, since the compiled code
// addresses the stack through ESP, the direction flag cleared for the
// string instructions, the BSS zeroed, what lies between the BSS and the
// stack reserve kept for the batch's buffer, and main's status handed to
// fw_exit, the arguments of both in registers (-mregparm=3).  DOSBox
// enters with ESP's upper half and the direction flag already clear, so
// no test there can see either step missing; the emulated DOS
// (tools/dosemu.py) enters with both set.  The linker script puts this
// first, at 100h.
asm(R"(
	.section .text.start, "ax"
	.globl _start
_start:
	movw	%cs, %ax
	movw	0x2, %dx
	subw	%ax, %dx
	cmpw	$0x1000, %dx
	jae	1f
	movw	%dx, %bx
	movb	$4, %cl
	shlw	%cl, %bx
	movw	%bx, %sp
	cmpw	$__paras, %dx
	jb	2f
1:	pushfw
	popw	%ax
	movw	%ax, %cx
	andw	$0x0fff, %ax
	pushw	%ax
	popfw
	pushfw
	popw	%ax
	andw	$0xf000, %ax
	cmpw	$0xf000, %ax
	je	5f
	movw	%cx, %ax
	orw	$0xf000, %ax
	pushw	%ax
	popfw
	pushfw
	popw	%ax
	testw	$0xf000, %ax
	jz	5f
	pushw	%cx
	popfw
	movzwl	%sp, %esp
	cld
	movw	$__bss_start, %di
	movw	$__bss_end, %cx
	subw	%di, %cx
	xorb	%al, %al
	rep stosb
	movw	%sp, %ax
	subw	$__bss_reserve, %ax
	movw	%ax, fw_spare
	calll	fw_start
	movl	fw_argc, %eax
	movl	fw_argv, %edx
	calll	main
	calll	fw_exit
2:	movw	$3f - 4f, %cx
	movw	$4f, %dx
	movw	$0x4c08, %si
	jmp	8f
5:	movw	$7f - 6f, %cx
	movw	$6f, %dx
	movw	$0x4c09, %si
8:	movw	$0x4000, %ax
	movw	$2, %bx
	int	$0x21
	movw	%si, %ax
	int	$0x21
4:	.ascii	"Not enough memory\r\n"
3:
6:	.ascii	"Framewright needs an 80386 or later\r\n"
7:
	.text
)");

extern "C" {

void fw_start();
[[noreturn]] void fw_exit(int status);

// The bytes between the BSS and the stack reserve: kFileBuf or more, as
// the need holds it.
unsigned short fw_spare;
extern unsigned char __bss_end[];

// main's arguments.  The program takes none; a test stand-in that does
// links its own fw_args, which makes them of the command tail.
int fw_argc;
char **fw_argv;
__attribute__((weak)) void fw_args(int *argc, char ***argv);

void
fw_start()
{
	// The link counts the batch's least buffer in the program's need
	// (com.ld's __paras), and takes the figure from here.
	asm(".globl fw_batch_least\n\t.set fw_batch_least, %c0" : : "i"(::dosrt::kFileBuf));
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

unsigned char *
dosrt::sys::spare(unsigned *n)
{
	*n = fw_spare;
	return __bss_end;
}
