// Stand-in, on DOS, for what starts a program and goes on after it: a
// loader that gives the program a block of memory of an exact size, and
// a shell whose next command reads the same input.
//
//   LAUNCH [-p PARAS] [-e FILE] [-q] [-s FILE] [-f N] PROGRAM [ARGS...]
//
// runs PROGRAM with this program's standard input and output, its
// standard error sent where standard output goes, or with -e to a file of
// its own.  -p PARAS gives it a block of exactly PARAS paragraphs, below
// a guard of a known pattern that must be intact after the run; without
// it, the program has all the memory this one does not keep.  -q sends
// its standard output to NUL and, once it has ended, copies what is left
// of standard input to standard output, as the next reader would.  -s
// FILE writes PROGRAM's status to FILE in decimal, so that a DOS batch
// can show it without a ladder of IF ERRORLEVEL.  -f N holds N more
// handles open on NUL, which PROGRAM inherits, the first of them made
// handle 3, as a loader or a TSR with files of its own may leave them, so
// that PROGRAM's own handles start further up.  Ends with PROGRAM's
// status, 250 when DOS could not run it, or 251 when it wrote into the
// guard.
#include <cstdio>

#include "../../platform/dos/sys.h"
#include "farmem.h"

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
decimal(const char *s)
{
	unsigned n = 0;
	for (; *s >= '0' && *s <= '9'; s++)
		n = n * 10 + static_cast<unsigned>(*s - '0');
	return n;
}

// 48h: a block of n paragraphs; its segment, or -1.
int
allocate(unsigned n)
{
	return call(0x4800, n, 0, 0);
}

// 49h: frees the block at seg, which DOS takes in ES.
void
release(unsigned short seg)
{
	asm volatile("pushw %%es\n\tmovw %%bx, %%es\n\tint $0x21\n\tpopw %%es"
	             :
	             : "a"(static_cast<unsigned short>(0x4900)), "b"(seg)
	             : "cc", "memory");
}

// The guard above the program's block holds this word in each of its
// words.  It reaches up to the last paragraph of the program's 64 KiB
// segment, where a stack left at FFFEh would be, and is never less than
// a paragraph.  That last paragraph is DOS's: DOSBox writes its EXEC frame
// at FFFAh to FFFFh whatever the block's size, so a message's pushes
// from a stack left there are seen only on the emulated DOS (tools/dosemu.py).
constexpr unsigned short kPattern = 0xa55a;

// What leave() takes and the end gives back: the guard and its size, the
// paragraph apart and the rest of memory.
struct {
	unsigned short guard, guardparas, apart, rest;
} taken;

// Leaves the largest free block exactly paras paragraphs, with the guard
// above it.  Taken from the top of memory down (58h: last fit), so that
// DOS puts none of them in a hole lower down: the guard, the block, a
// paragraph that keeps DOS from joining it to the next, a hole for DOS's
// copy of the environment, which EXEC makes first, and the rest.  Then
// the block and the hole are given back.
bool
leave(unsigned paras)
{
	unsigned short env = peek(segment, 0x2c);
	unsigned envparas = peek(static_cast<unsigned short>(env - 1), 3); // its memory block's size
	int strategy = call(0x5800, 0, 0, 0);
	if (strategy < 0 || call(0x5801, 2, 0, 0) < 0)
		return false;
	unsigned guardparas = paras < 0xffe ? 0xffe - paras : 1;
	int guard = allocate(guardparas);
	int block = allocate(paras);
	int apart = allocate(1);
	int hole = allocate(envparas + 16); // and room for the program's name
	int rest = allocate(largest());
	call(0x5801, static_cast<unsigned>(strategy), 0, 0);
	if (hole < 0 || apart < 0 || block < 0 || guard < 0 || rest < 0)
		return false;
	taken = {static_cast<unsigned short>(guard), static_cast<unsigned short>(guardparas),
	         static_cast<unsigned short>(apart), static_cast<unsigned short>(rest)};
	for (unsigned short p = 0; p < taken.guardparas; p++)
		for (unsigned short i = 0; i < 16; i += 2)
			poke(static_cast<unsigned short>(taken.guard + p), i, kPattern);
	release(static_cast<unsigned short>(block));
	release(static_cast<unsigned short>(hole));
	return true;
}

// Whether the guard is as leave() filled it; then all it took is given
// back.
bool
giveback()
{
	bool intact = true;
	for (unsigned short p = 0; p < taken.guardparas; p++)
		for (unsigned short i = 0; i < 16; i += 2)
			intact = intact && peek(static_cast<unsigned short>(taken.guard + p), i) == kPattern;
	release(taken.guard);
	release(taken.rest);
	release(taken.apart);
	return intact;
}

// Holds n handles open on NUL, the first of them made handle 3 (46h).
bool
hold(unsigned n)
{
	for (unsigned k = 0; k < n; k++) {
		int h = call(0x3d01, 0, 0, near("NUL"));
		if (h < 0 || (k == 0 && call(0x4600, static_cast<unsigned>(h), 3, 0) < 0))
			return false;
	}
	return true;
}

// The options, as the command line gives them.
struct Options {
	unsigned paras = 0, held = 0;
	bool quiet = false;
	const char *statusfile = nullptr, *errfile = nullptr;
	const char *path = nullptr;
};

// Reads the options and the program's name, and puts its arguments in
// the command tail; false where no program is named.
bool
options(int argc, char **argv, Options &o)
{
	int i = 1;
	for (; i + 1 < argc && argv[i][0] == '-'; i++) {
		char letter = argv[i][1];
		if (letter == 'q') {
			o.quiet = true;
			continue;
		}
		const char *value = argv[++i];
		if (letter == 'p')
			o.paras = decimal(value);
		else if (letter == 'e')
			o.errfile = value;
		else if (letter == 's')
			o.statusfile = value;
		else if (letter == 'f')
			o.held = decimal(value);
	}
	if (i >= argc)
		return false;
	o.path = argv[i++];
	unsigned n = 0;
	for (; i < argc && n < 120; i++) {
		tail[1 + n++] = ' ';
		for (const char *p = argv[i]; *p != '\0' && n < 120; p++)
			tail[1 + n++] = *p;
	}
	tail[0] = static_cast<char>(n);
	tail[1 + n] = '\r';
	return true;
}

// Standard error to errfile, or where standard output goes (46h).
bool
errorsto(const char *errfile)
{
	if (errfile == nullptr)
		return call(0x4600, 1, 2, 0) >= 0;
	int err = dosrt::sys::create(errfile);
	if (err < 0 || call(0x4600, static_cast<unsigned>(err), 2, 0) < 0)
		return false;
	dosrt::sys::close(err);
	return true;
}

// Standard output to NUL; the handle that keeps it, or -1.
int
quieten()
{
	int saved = call(0x4500, 1, 0, 0);         // 45h: keep standard output
	int nul = call(0x3d01, 0, 0, near("NUL")); // 3Dh: open for writing
	if (saved < 0 || nul < 0 || call(0x4600, static_cast<unsigned>(nul), 1, 0) < 0)
		return -1;
	dosrt::sys::close(nul);
	return saved;
}

// Standard output back from saved, and what is left of standard input
// copied to it, as the next reader would read it.
void
readon(int saved)
{
	call(0x4600, static_cast<unsigned>(saved), 1, 0);
	static char buf[512];
	for (int k; (k = dosrt::sys::read(0, buf, sizeof buf)) > 0;)
		dosrt::sys::write(1, buf, static_cast<unsigned>(k));
}

// The status in decimal, to file.
bool
report(const char *file, int status)
{
	std::FILE *f = std::fopen(file, "w");
	return f != nullptr && std::fprintf(f, "%d", status) >= 0 && std::fclose(f) == 0;
}

} // namespace

int
main(int argc, char **argv)
{
	Options o;
	if (!options(argc, argv, o))
		return 250;
	asm("movw %%cs, %0" : "=r"(segment));
	// 4Ah: this program keeps its 64 KiB segment and gives back the rest.
	if (call(0x4a00, 0x1000, 0, 0) < 0)
		return 250;
	if ((o.paras != 0 && !leave(o.paras)) || !errorsto(o.errfile))
		return 250;
	int saved = o.quiet ? quieten() : 0;
	if (saved < 0 || !hold(o.held))
		return 250;
	auto off = static_cast<unsigned short>(near(tail));
	Exec e{0, off, segment, 0x5c, segment, 0x6c, segment};
	int status = exec(o.path, e);
	if (o.quiet)
		readon(saved);
	status = status < 0 ? 250 : status;
	if (o.paras != 0 && !giveback())
		status = 251;
	if (o.statusfile != nullptr && !report(o.statusfile, status))
		return 250;
	return status;
}
