/* A .COM program: one segment, loaded at 100h, the image exactly as it is
   in memory up to the end of its data; the BSS follows, zeroed by crt0.S,
   and the stack grows down from the top of the segment. */
OUTPUT_FORMAT(binary)
ENTRY(_start)
SECTIONS
{
	. = 0x100;
	.text : { *(.text.start) *(.text .text.*) }
	.rodata : { *(.rodata .rodata.*) }
	.data : { *(.data .data.*) }
	.bss (NOLOAD) : { __bss_start = .; *(.bss .bss.* COMMON) __bss_end = .; }
	/DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.init_array*) *(.ctors*) }
}
ASSERT(__bss_end <= 0xf000, "too big for a .COM: code, data and BSS must leave 4 KiB of stack")
