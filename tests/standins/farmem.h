// Words of memory outside a DOS stand-in's own segment: DOS's memory
// blocks and their headers, for LAUNCH.COM and CHAIN.COM.
#pragma once

// The word at seg:off.
inline unsigned short
peek(unsigned short seg, unsigned short off)
{
	unsigned short v;
	asm volatile("pushw %%es\n\tmovw %1, %%es\n\tmovw %%es:(%%bx), %0\n\tpopw %%es"
	             : "=r"(v)
	             : "r"(seg), "b"(off)
	             : "memory");
	return v;
}

// v into the word at seg:off.
inline void
poke(unsigned short seg, unsigned short off, unsigned short v)
{
	asm volatile("pushw %%es\n\tmovw %0, %%es\n\tmovw %2, %%es:(%%bx)\n\tpopw %%es"
	             :
	             : "r"(seg), "b"(off), "r"(v)
	             : "memory");
}
