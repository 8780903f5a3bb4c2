// What the runtime's own files share, and no program sees: the streams'
// table, and the steps by which bytes go into a stream's buffer and on to
// DOS.  The steps the formatter takes for every line are inline here, so
// that they stay in its loop.
#pragma once

#include "rt.h"

namespace dosrt
{

// stdin, stdout and the one file.
constexpr int kFiles = 3;
extern File files[kFiles];

inline bool
is(const File *f, unsigned char flag)
{
	return (f->flags & flag) != 0;
}

// Writes out what f holds (write.cpp).
void drain(File *f);
// Writes out a whole buffer where f holds one, and carries what it holds
// past it to the front; returns the room then left.
unsigned makeroom(File *f);
// Puts n bytes of s where they do not fit at once: a block at a time.
void putslow(File *f, const char *s, unsigned n);
// n copies of c.
void pad(File *f, char c, unsigned n);

// The string instructions, inlined where the runtime copies and measures:
// in DOSBox, as on a 386, one of them does in a cycle a byte what a call
// and a loop of compiled code do in ten, and a copy goes a dword at a time
// where it can.  DS and ES both address the program's one segment.
inline unsigned char *
store(unsigned char *d, const char *s, unsigned n)
{
	unsigned long k = n / 4; // ECX, or RCX on a 64-bit host
	asm volatile("rep movsl" : "+D"(d), "+S"(s), "+c"(k) : : "memory");
	k = n % 4;
	asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(k) : : "memory");
	return d;
}

inline void
copy(File *f, const char *s, unsigned n)
{
	store(f->buf + f->pos, s, n);
	f->pos += n;
}

inline unsigned
length(const char *s)
{
	auto left = ~0UL;
	asm volatile("repne scasb" : "+D"(s), "+c"(left) : "a"(0) : "memory", "cc");
	return static_cast<unsigned>(~left - 1);
}

// Puts n bytes of s: the run-time formatter's inner step, and print::put's,
// for what a frame line's one room check leaves out.  Where the buffer has
// the room, they go in with one copy.
inline void
putrun(File *f, const char *s, unsigned n)
{
	if (n <= f->size - f->pos)
		copy(f, s, n);
	else
		putslow(f, s, n);
}

} // namespace dosrt
