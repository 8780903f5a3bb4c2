// The DOS function calls, through int 21h.  Register use and results are
// those of Ralf Brown's Interrupt List; DOS sets the carry flag on an
// error, with the error code in AX.
#include "sys.h"

namespace dosrt::sys
{

int
call(unsigned ax, unsigned bx, unsigned cx, unsigned dx, unsigned *dx_out)
{
	auto a = static_cast<unsigned short>(ax);
	auto b = static_cast<unsigned short>(bx);
	auto c = static_cast<unsigned short>(cx);
	auto d = static_cast<unsigned short>(dx);
	bool carry;
	asm volatile("int $0x21" : "+a"(a), "+b"(b), "+c"(c), "+d"(d), "=@ccc"(carry) : : "memory");
	if (dx_out != nullptr)
		*dx_out = d;
	return carry ? -1 : a;
}

unsigned
near(const void *p)
{
	return static_cast<unsigned short>(reinterpret_cast<unsigned long>(p));
}

int
create(const char *name)
{
	// CX = 0: a normal file.  DOSBox takes no attribute from CX, so no test
	// there would see a wrong one, a read-only batch, say; the emulated DOS
	// of tests/emu refuses any.
	return call(0x3c00, 0, 0, near(name));
}

int
close(int handle)
{
	return call(0x3e00, static_cast<unsigned>(handle), 0, 0) < 0 ? -1 : 0;
}

int
read(int handle, void *buf, unsigned n)
{
	return call(0x3f00, static_cast<unsigned>(handle), n, near(buf));
}

int
write(int handle, const void *buf, unsigned n)
{
	return call(0x4000, static_cast<unsigned>(handle), n, near(buf));
}

long
seek(int handle, long offset, int whence)
{
	auto o = static_cast<unsigned long>(offset);
	unsigned hi = 0; // CX:DX in, DX:AX out
	int lo = call(0x4200 | (static_cast<unsigned>(whence) & 3), static_cast<unsigned>(handle),
	              static_cast<unsigned>(o >> 16), static_cast<unsigned>(o & 0xffff), &hi);
	if (lo < 0)
		return -1;
	return static_cast<long>((static_cast<unsigned long>(hi) << 16) | static_cast<unsigned>(lo));
}

// DOS gives the word in DX.  DOSBox leaves it in AX as well, so no test
// there would see AX read in its place.
int
info(int handle)
{
	unsigned word = 0;
	if (call(0x4400, static_cast<unsigned>(handle), 0, 0, &word) < 0)
		return -1;
	return static_cast<int>(word & 0xffff);
}

// DOSBox takes the call and does nothing (its 68h is a stub), so no test
// there can see it missing; it matters on real DOS only.
int
commit(int handle)
{
	return call(0x6800, static_cast<unsigned>(handle), 0, 0) < 0 ? -1 : 0;
}

void
exit(int status)
{
	call(0x4c00 | (static_cast<unsigned>(status) & 0xff), 0, 0, 0);
	__builtin_unreachable();
}

} // namespace dosrt::sys
