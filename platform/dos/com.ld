/* A .COM program: one segment, loaded at 100h, the image exactly as it is
   in memory up to the end of its data; the BSS follows, zeroed by the
   start-up code in start.cpp, and the stack grows down from the top of the
   segment, or of the memory block where DOS gave less than 64 KiB.  The
   link is an ELF one that drops what nothing uses (--gc-sections), and
   objcopy makes the bare image of it. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)
SECTIONS
{
	. = 0x100;
	.text : { KEEP(*(.text.start)) *(.text .text.*) }
	.rodata : { *(.rodata .rodata.*) }
	.data : { *(.data .data.*) }
	.bss (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) __bss_end = .; }
	/* Nothing runs static constructors or destructors here: a program
	   with any must not link. */
	.ctors (NOLOAD) : { *(.init_array* .ctors* .fini_array* .dtors*) }
	/DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
/* The paragraphs the program needs from DOS: the PSP, the image and the
   BSS, the least buffer the batch takes above them (rt.h's kFileBuf, which
   start.cpp gives the link), and a stack reserve of 2 KiB. */
__stack_reserve = 2048;
__batch_least = fw_batch_least;
__bss_reserve = __bss_end + __stack_reserve;
__paras = (__bss_reserve + __batch_least + 15) / 16;
ASSERT(SIZEOF(.ctors) == 0, "static constructors or destructors: nothing would run them on DOS")
ASSERT(__paras <= 0x1000, "too big for a .COM: code, data and BSS must leave 2 KiB of stack in 64 KiB")
