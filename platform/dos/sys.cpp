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
	// (tools/dosemu.py) refuses any, and tools/freedos-run fails a run that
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

// Whether handles a and b name one file, in four steps.  First the DOS
// version (30h) says how much of an entry names the file: DOS 4 and later
// keep the directory entry the file was opened by (its sector, its index
// in the sector and the file's name, ending at 2Bh) in 16 bytes from 1Bh;
// DOS 3.1 to 3.3 keep the last cluster read at 1Bh and the entry in 14
// bytes from 1Dh, the sector a word; DOS 3.0 lays its table out
// otherwise, and DOS 2 has none to give.  Then each handle's entry in
// DOS's file table, where DOS plainly gives one (.Lentry): int 2Fh 1220h
// names it (the handle's byte in the program's handle table, FFh for a
// handle not in use) and 1216h finds it, each asked with ES:DI as 0:0,
// which no answer is (a DOS without the call leaves them so, .Lask), and
// an entry in use has a handle on it.  Last, the two entries' device words
// at 05h must both say a file, not a device (bit 7), on one drive (bits
// 0-5), and their directory entries must be the same bytes.
bool
samefile(int a, int b)
{
	auto bx = static_cast<unsigned short>(a);
	auto dx = static_cast<unsigned short>(b);
	unsigned short ax;
	asm volatile("pushw %%es\n\t"
	             "pushw %%bx\n\t"
	             "movb $0x30, %%ah\n\t"
	             "int $0x21\n\t"
	             "popw %%bx\n\t"
	             "movw $16, %%cx\n\t"
	             "cmpb $3, %%al\n\t"
	             "jb .Lno%=\n\t"
	             "ja .Lknown%=\n\t"
	             "cmpb $10, %%ah\n\t"
	             "jb .Lno%=\n\t"
	             "movb $14, %%cl\n"
	             // CX bytes of an entry name its file: a's entry, then b's.
	             ".Lknown%=:\tpushw %%cx\n\t"
	             "call .Lentry%=\n\t"
	             "jc .Lnofirst%=\n\t"
	             "pushw %%es\n\t"
	             "pushw %%di\n\t"
	             "movw %%dx, %%bx\n\t"
	             "call .Lentry%=\n\t"
	             "popw %%si\n\t"
	             "popw %%dx\n\t"
	             "popw %%cx\n\t"
	             "jc .Lno%=\n\t"
	             // Their device words, then their directory entries.
	             "pushw %%ds\n\t"
	             "movw %%dx, %%ds\n\t"
	             "movb 5(%%si), %%al\n\t"
	             "xorb %%es:5(%%di), %%al\n\t"
	             "testb $0xbf, %%al\n\t"
	             "jnz .Lcompared%=\n\t"
	             "movw $0x2b, %%ax\n\t"
	             "subw %%cx, %%ax\n\t"
	             "addw %%ax, %%si\n\t"
	             "addw %%ax, %%di\n\t"
	             "repe cmpsb\n"
	             ".Lcompared%=:\tpopw %%ds\n\t"
	             "movw $1, %%ax\n\t"
	             "je .Ldone%=\n\t"
	             "jmp .Lno%=\n"
	             ".Lnofirst%=:\tpopw %%cx\n"
	             ".Lno%=:\txorw %%ax, %%ax\n\t"
	             "jmp .Ldone%=\n"
	             // The entry of handle BX in ES:DI, or the carry set.
	             ".Lentry%=:\tmovw $0x1220, %%ax\n\t"
	             "call .Lask%=\n\t"
	             "jc .Lreturn%=\n\t"
	             "movb %%es:(%%di), %%bl\n\t"
	             "movb $0, %%bh\n\t"
	             "cmpb $0xff, %%bl\n\t"
	             "je .Lnone%=\n\t"
	             "movw $0x1216, %%ax\n\t"
	             "call .Lask%=\n\t"
	             "jc .Lreturn%=\n\t"
	             "cmpw $0, %%es:(%%di)\n\t"
	             "jne .Lreturn%=\n"
	             ".Lnone%=:\tstc\n"
	             ".Lreturn%=:\tret\n"
	             // Int 2Fh function AX, its answer in ES:DI; the carry set
	             // where it gives none.
	             ".Lask%=:\txorw %%di, %%di\n\t"
	             "movw %%di, %%es\n\t"
	             "int $0x2f\n\t"
	             "jc .Lreturn%=\n\t"
	             "movw %%es, %%si\n\t"
	             "testw %%si, %%si\n\t"
	             "jz .Lnone%=\n\t"
	             "ret\n"
	             ".Ldone%=:\tpopw %%es"
	             : "=a"(ax), "+b"(bx), "+d"(dx)
	             :
	             : "cx", "si", "di", "cc", "memory");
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
