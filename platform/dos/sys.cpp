// The DOS function calls, through int 21h.  Register use and results are
// those of Ralf Brown's Interrupt List; DOS sets the carry flag on an
// error, with the error code in AX.
#include "sys.h"

namespace dosrt::sys
{

namespace
{

struct Regs {
	unsigned short ax, bx, cx, dx;
};

// Calls int 21h with the given registers; false when DOS sets carry.
// DS already addresses the program's one segment, as in every .COM.
bool
call(Regs &r)
{
	bool carry;
	asm volatile("int $0x21"
	             : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccc"(carry)
	             :
	             : "memory");
	return !carry;
}

unsigned short
near(const void *p)
{
	return static_cast<unsigned short>(reinterpret_cast<unsigned long>(p));
}

} // namespace

int
create(const char *name)
{
	Regs r{0x3c00, 0, 0, near(name)}; // CX = 0: a normal file
	return call(r) ? r.ax : -1;
}

int
open(const char *name, int mode)
{
	Regs r{static_cast<unsigned short>(0x3d00 | (mode & 3)), 0, 0, near(name)};
	return call(r) ? r.ax : -1;
}

int
close(int handle)
{
	Regs r{0x3e00, static_cast<unsigned short>(handle), 0, 0};
	return call(r) ? 0 : -1;
}

int
read(int handle, void *buf, unsigned n)
{
	Regs r{0x3f00, static_cast<unsigned short>(handle), static_cast<unsigned short>(n), near(buf)};
	return call(r) ? r.ax : -1;
}

int
write(int handle, const void *buf, unsigned n)
{
	Regs r{0x4000, static_cast<unsigned short>(handle), static_cast<unsigned short>(n), near(buf)};
	return call(r) ? r.ax : -1;
}

long
seek(int handle, long offset, int whence)
{
	auto o = static_cast<unsigned long>(offset);
	Regs r{static_cast<unsigned short>(0x4200 | (whence & 3)), static_cast<unsigned short>(handle),
	       static_cast<unsigned short>(o >> 16), static_cast<unsigned short>(o)}; // CX:DX
	if (!call(r))
		return -1;
	return static_cast<long>((static_cast<unsigned long>(r.dx) << 16) | r.ax); // DX:AX
}

int
commit(int handle)
{
	Regs r{0x6800, static_cast<unsigned short>(handle), 0, 0};
	return call(r) ? 0 : -1;
}

void
exit(int status)
{
	Regs r{static_cast<unsigned short>(0x4c00 | (status & 0xff)), 0, 0, 0};
	call(r);
	__builtin_unreachable();
}

} // namespace dosrt::sys
