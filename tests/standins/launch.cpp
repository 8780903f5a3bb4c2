// Stand-in, on DOS, for what starts a program and goes on after it: a
// loader that leaves the program only so much memory, and a shell whose
// next command reads the same input.
//
//   LAUNCH [-m KIB] [-q] [-s FILE] PROGRAM [ARGS...]
//
// runs PROGRAM with this program's standard input and output, its
// standard error sent where standard output goes, so that a test sees
// what it says there.  -m KIB leaves it about KIB KiB of memory.  -q sends
// its standard output to NUL and, once it has ended, copies what is left
// of standard input to standard output, as the next reader would.  -s
// FILE writes PROGRAM's status to FILE in decimal, so that a DOS batch
// can show it without a ladder of IF ERRORLEVEL.  Ends with PROGRAM's
// status, or 250 when DOS could not run it.
#include <cstdio>

#include "../../platform/dos/sys.h"

namespace
{

using dosrt::sys::call;
using dosrt::sys::near;

// 4Bh's parameter block: the environment (0, a copy of ours), the command
// tail and the two FCBs, as far pointers.
struct Exec {
	unsigned short env, tail, tailseg, fcb1, fcb1seg, fcb2, fcb2seg;
};

unsigned short segment;
unsigned short savedsp;
char tail[128];

// 4Bh: runs a program and returns its status, or -1.  DOS 2 kept no
// register across it, so the stack is put back by hand.
int
exec(const char *path, Exec &e)
{
	unsigned short ax = 0x4b00;
	auto dx = static_cast<unsigned short>(near(path));
	auto bx = static_cast<unsigned short>(near(&e));
	bool carry;
	asm volatile("pushl %%ebp\n\t"
	             "movw %%sp, %[sp]\n\t"
	             "int $0x21\n\t"
	             "movw %%cs, %%bp\n\t"
	             "movw %%bp, %%ds\n\t"
	             "movw %%bp, %%es\n\t"
	             "movw %%bp, %%ss\n\t"
	             "movw %[sp], %%sp\n\t"
	             "popl %%ebp"
	             : "+a"(ax), "+d"(dx), "+b"(bx), "=@ccc"(carry), [sp] "+m"(savedsp)
	             :
	             : "ecx", "esi", "edi", "memory");
	if (carry)
		return -1;
	return call(0x4d00, 0, 0, 0) & 0xff; // 4Dh: its status
}

// 48h: with more asked than there is, DOS answers with the largest block.
unsigned
largest()
{
	unsigned short ax = 0x4800, bx = 0xffff;
	asm volatile("int $0x21" : "+a"(ax), "+b"(bx) : : "cc", "memory");
	return bx;
}

unsigned
number(const char *s)
{
	unsigned n = 0;
	for (; *s >= '0' && *s <= '9'; s++)
		n = n * 10 + static_cast<unsigned>(*s - '0');
	return n;
}

} // namespace

int
main(int argc, char **argv)
{
	int i = 1;
	bool limit = false;
	unsigned kib = 0;
	bool quiet = false;
	const char *statusfile = nullptr;
	for (; i < argc && argv[i][0] == '-'; i++) {
		if (argv[i][1] == 'm' && i + 1 < argc) {
			limit = true;
			kib = number(argv[++i]);
		} else if (argv[i][1] == 'q') {
			quiet = true;
		} else if (argv[i][1] == 's' && i + 1 < argc) {
			statusfile = argv[++i];
		}
	}
	if (i >= argc)
		return 250;
	const char *path = argv[i++];

	unsigned n = 0;
	for (; i < argc && n < 120; i++) {
		tail[1 + n++] = ' ';
		for (const char *p = argv[i]; *p != '\0' && n < 120; p++)
			tail[1 + n++] = *p;
	}
	tail[0] = static_cast<char>(n);
	tail[1 + n] = '\r';

	asm("movw %%cs, %0" : "=r"(segment));
	// 4Ah: this program keeps its 64 KiB segment and gives back the rest.
	if (call(0x4a00, 0x1000, 0, 0) < 0)
		return 250;
	if (limit) {
		// All the free memory but the KiB asked for goes to a block
		// that DOS frees as this program ends.
		unsigned want = kib * 64;
		unsigned free = largest();
		if (free > want + 1 && call(0x4800, free - want - 1, 0, 0) < 0)
			return 250;
	}

	call(0x4600, 1, 2, 0); // 46h: handle 2 becomes a copy of 1
	int saved = -1;
	if (quiet) {
		saved = call(0x4500, 1, 0, 0);             // 45h: keep standard output
		int nul = call(0x3d01, 0, 0, near("NUL")); // 3Dh: open for writing
		if (saved < 0 || nul < 0 || call(0x4600, static_cast<unsigned>(nul), 1, 0) < 0)
			return 250;
		dosrt::sys::close(nul);
	}
	auto off = static_cast<unsigned short>(near(tail));
	Exec e{0, off, segment, 0x5c, segment, 0x6c, segment};
	int status = exec(path, e);
	if (quiet) {
		call(0x4600, static_cast<unsigned>(saved), 1, 0);
		static char buf[512];
		for (int k; (k = dosrt::sys::read(0, buf, sizeof buf)) > 0;)
			dosrt::sys::write(1, buf, static_cast<unsigned>(k));
	}
	status = status < 0 ? 250 : status;
	if (statusfile != nullptr) {
		std::FILE *f = std::fopen(statusfile, "w");
		if (f == nullptr || std::fprintf(f, "%d", status) < 0 || std::fclose(f) != 0)
			return 250;
	}
	return status;
}
