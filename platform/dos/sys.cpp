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
	// of tests/emu refuses any, and tools/freedos-run fails a run that
	// leaves one on a real DOS.
	return call(0x3c00, 0, 0, near(name));
}

int
open(const char *name)
{
	return call(0x3d00, 0, 0, near(name));
}

int
dup(int handle)
{
	return call(0x4500, static_cast<unsigned>(handle), 0, 0);
}

// For each handle, 1220h gives its byte in the program's handle table,
// the number of its entry, and 1216h the entry, in ES:DI.  Two entries
// at one address are no answer: a DOS without the calls.  Then the drive
// (the low six bits of the device word at 05h) and the 16 bytes from 1Bh,
// the directory entry's sector and index and the file's name, compared.
bool
samefile(int a, int b)
{
	auto bx = static_cast<unsigned short>(a);
	auto dx = static_cast<unsigned short>(b);
	unsigned short ax, cx, si, di;
	asm volatile("pushw %%es\n\t"
	             "call 8f\n\t"
	             "jc 7f\n\t"
	             "pushw %%es\n\t"
	             "pushw %%di\n\t"
	             "movw %%dx, %%bx\n\t"
	             "call 8f\n\t"
	             "popw %%si\n\t"
	             "popw %%dx\n\t"
	             "jc 7f\n\t"
	             "movw %%es, %%cx\n\t"
	             "cmpw %%dx, %%cx\n\t"
	             "jne 1f\n\t"
	             "cmpw %%si, %%di\n\t"
	             "je 7f\n"
	             "1:\tpushw %%ds\n\t"
	             "movw %%dx, %%ds\n\t"
	             "movb 5(%%si), %%al\n\t"
	             "xorb %%es:5(%%di), %%al\n\t"
	             "testb $0x3f, %%al\n\t"
	             "jnz 2f\n\t"
	             "addw $0x1b, %%si\n\t"
	             "addw $0x1b, %%di\n\t"
	             "movw $16, %%cx\n\t"
	             "repe cmpsb\n"
	             "2:\tpopw %%ds\n\t"
	             "movw $1, %%ax\n\t"
	             "je 9f\n"
	             "7:\txorw %%ax, %%ax\n\t"
	             "jmp 9f\n"
	             "8:\tmovw $0x1220, %%ax\n\t"
	             "int $0x2f\n\t"
	             "jc 3f\n\t"
	             "movb %%es:(%%di), %%bl\n\t"
	             "movb $0, %%bh\n\t"
	             "movw $0x1216, %%ax\n\t"
	             "int $0x2f\n"
	             "3:\tret\n"
	             "9:\tpopw %%es"
	             : "=a"(ax), "+b"(bx), "+d"(dx), "=c"(cx), "=S"(si), "=D"(di)
	             :
	             : "cc", "memory");
	return ax != 0;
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
