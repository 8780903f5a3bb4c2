// Streams for DOS: what Framewright needs of <cstdio> and no more.  Output
// is held in a buffer and written a block at a time; a short or failed
// write marks the stream, and its close reports it.  Text streams turn \n
// into CR LF on output and CR LF into \n on input, where Ctrl-Z ends the
// input as it ends a DOS text file.  No memory is allocated: each stream
// has its buffer.
#include "rt.h"
#include "sys.h"

namespace dosrt
{

File files[kFiles];

namespace
{

bool
is(const File *f, unsigned char flag)
{
	return (f->flags & flag) != 0;
}

// stdout's buffer is small, a prompt or two; the batch and the input are
// read and written in blocks.
unsigned char inbuf[512];
unsigned char outbuf[256];
unsigned char filebuf[4096];

// Hands n bytes to DOS; false, with the stream marked, where it took
// fewer.  DOS reports a full disk as a short write, which is as final as
// an error.
bool
hand(File *f, const unsigned char *p, unsigned n)
{
	int k = sys::write(f->handle, p, n);
	if (k < 0 || static_cast<unsigned>(k) != n) {
		f->flags |= kError;
		return false;
	}
	f->end += n;
	return true;
}

// Writes out what f holds.  A text stream holds \n as it was put and gets
// its CR LF here, a line's worth at a time, so that the formatter puts
// the same bytes into every stream.
void
drain(File *f)
{
	unsigned n = f->pos;
	f->pos = 0;
	f->drained += n;
	if (n == 0 || is(f, kError))
		return;
	if (!is(f, kText)) {
		hand(f, f->buf, n);
		return;
	}
	unsigned char line[130];
	unsigned k = 0;
	for (unsigned i = 0; i < n; i++) {
		if (f->buf[i] == '\n')
			line[k++] = '\r';
		line[k++] = f->buf[i];
		if ((k >= 128 || i + 1 == n) && !hand(f, line, k))
			return;
		if (k >= 128)
			k = 0;
	}
}

// Fills f's buffer; false at the end of the input.  Console output is
// written first, so that a prompt shows before its answer is read.
bool
fill(File *f)
{
	if (f == in())
		drain(out());
	int n = sys::read(f->handle, f->buf, f->size);
	f->pos = 0;
	f->len = n > 0 ? static_cast<unsigned>(n) : 0;
	if (n <= 0) {
		f->flags |= kEnd;
		return false;
	}
	return true;
}

// The string instructions, inlined where the runtime copies and measures:
// in DOSBox, as on a 386, one of them does in a cycle a byte what a call
// and a loop of compiled code do in ten.  DS and ES both address the
// program's one segment.
inline void
copy(File *f, const char *s, unsigned n)
{
	unsigned char *d = f->buf + f->pos;
	unsigned long k = n; // ECX, or RCX on a 64-bit host
	asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(k) : : "memory");
	f->pos += n;
}

inline unsigned
length(const char *s)
{
	auto left = ~0UL;
	asm volatile("repne scasb" : "+D"(s), "+c"(left) : "a"(0) : "memory", "cc");
	return static_cast<unsigned>(~left - 1);
}

// Puts n bytes of s where they do not fit at once: a block at a time.
__attribute__((noinline)) void
putslow(File *f, const char *s, unsigned n)
{
	while (n != 0) {
		if (f->pos == f->size)
			drain(f);
		unsigned k = f->size - f->pos < n ? f->size - f->pos : n;
		copy(f, s, k);
		s += k;
		n -= k;
	}
}

// Puts n bytes of s: the formatter's inner step, three a frame line.  Where
// the buffer has the room, they go in with one copy.
inline void
putrun(File *f, const char *s, unsigned n)
{
	if (n <= f->size - f->pos)
		copy(f, s, n);
	else
		putslow(f, s, n);
}

// n copies of c.
__attribute__((noinline)) void
pad(File *f, char c, unsigned n)
{
	for (; n != 0; n--) {
		if (f->pos == f->size)
			drain(f);
		f->buf[f->pos++] = static_cast<unsigned char>(c);
	}
}

void
setup(File *f, int handle, unsigned char flags, unsigned char *buf, unsigned size)
{
	f->handle = handle;
	f->flags = flags | kOpen;
	f->buf = buf;
	f->size = size;
	f->pos = f->len = 0;
	f->back = -1;
	f->backlen = f->lastlen = 0;
	f->end = f->drained = 0;
}

} // namespace

File *
in()
{
	return &files[0];
}

File *
out()
{
	return &files[1];
}

void
init()
{
	setup(&files[0], 0, kText, inbuf, sizeof inbuf);
	setup(&files[1], 1, kWrite | kText, outbuf, sizeof outbuf);
	files[2].flags = 0;
}

File *
attach(int handle, bool binary)
{
	File *f = &files[2];
	setup(f, handle, binary ? kWrite : kWrite | kText, filebuf, sizeof filebuf);
	return f;
}

__attribute__((weak)) File *
open(const char *name, const char *mode)
{
	if (is(&files[2], kOpen) || mode[0] != 'w')
		return nullptr;
	int handle = sys::create(name);
	return handle < 0 ? nullptr : attach(handle, mode[1] == 'b');
}

// Hands what f holds to DOS, and has DOS write out what it holds for the
// handle too, so that a later handle on the same file (the batch's, where
// standard output is redirected to it) is not written over when this one
// closes.  DOS does that on a commit; DOSBox ignores the commit but writes
// out on a seek, and a seek to where the handle stands changes nothing
// else.  A device takes neither, which is no error.
int
flush(File *f)
{
	if (is(f, kWrite)) {
		drain(f);
		sys::commit(f->handle);
		sys::seek(f->handle, 0, 1);
	}
	return is(f, kError) ? DOSRT_EOF : 0;
}

// The close itself has DOS write out what it holds for the handle.
// DOSBox, though, keeps the last block in a buffer of its own and loses a
// failed write of it there, unreported; so a file that ends short of
// where the writes took it has lost a write.
int
close(File *f)
{
	if (is(f, kWrite)) {
		drain(f);
		if (!sys::device(f->handle) && sys::seek(f->handle, 0, 2) != static_cast<long>(f->end))
			f->flags |= kError;
	}
	int r = is(f, kError) ? DOSRT_EOF : 0;
	if (sys::close(f->handle) < 0)
		r = DOSRT_EOF;
	f->flags = 0;
	return r;
}

int
getc(File *f)
{
	if (f->back >= 0) {
		int c = f->back;
		f->back = -1;
		f->lastlen = f->backlen;
		return c;
	}
	if (is(f, kEnd))
		return DOSRT_EOF;
	if (f->pos == f->len && !fill(f))
		return DOSRT_EOF;
	int c = f->buf[f->pos++];
	f->lastlen = 1;
	if (!is(f, kText))
		return c;
	if (c == 0x1a) {
		// Stays unread, where a seek gives the input back.
		f->pos--;
		f->flags |= kEnd;
		return DOSRT_EOF;
	}
	if (c == '\r' && (f->pos < f->len || fill(f)) && f->buf[f->pos] == '\n') {
		f->pos++;
		f->lastlen = 2;
		return '\n';
	}
	return c;
}

int
ungetc(int c, File *f)
{
	if (c == DOSRT_EOF || f->back >= 0)
		return DOSRT_EOF;
	f->back = c & 0xff;
	f->backlen = f->lastlen;
	return f->back;
}

int
seek(File *f, long offset, int whence)
{
	if (is(f, kWrite)) {
		drain(f);
	} else if (whence == 1) {
		// What was read ahead, and a byte given back, go back to the input.
		offset -= static_cast<long>(f->len - f->pos);
		if (f->back >= 0)
			offset -= f->backlen;
	}
	if (sys::seek(f->handle, offset, whence) < 0)
		return -1;
	f->pos = f->len = 0;
	f->back = -1;
	f->flags &= static_cast<unsigned char>(~kEnd);
	return 0;
}

namespace
{

// A conversion's flags and width.
struct Conv {
	unsigned width;
	bool left; // the - flag: padded on the right
	bool zero; // the 0 flag: a number padded with zeros after its sign
};

// The value of a decimal digit, or 10 and more for any other character.
inline unsigned
digit(char c)
{
	return static_cast<unsigned>(c - '0');
}

// Parses a conversion's flags and width, p just past its %, into c;
// returns where its letter is.  The width's three digits are taken one by
// one, without a loop.
inline const char *
parse(const char *p, Conv &c)
{
	for (;; p++) {
		if (*p == '-')
			c.left = true;
		else if (*p == '0')
			c.zero = true;
		else
			break;
	}
	unsigned d;
	if ((d = digit(*p)) < 10) {
		c.width = d;
		if ((d = digit(*++p)) < 10) {
			c.width = c.width * 10 + d;
			if ((d = digit(*++p)) < 10) {
				c.width = c.width * 10 + d;
				p++;
			}
		}
	}
	return p;
}

// Puts n bytes of s in a field of c's width, wider than n; zero-padded
// after a leading minus sign if zeros.  Out of the formatter's own path,
// since few conversions pad.
__attribute__((noinline)) void
field(File *f, Conv c, bool zeros, const char *s, unsigned n)
{
	unsigned wide = c.width - n;
	if (zeros && *s == '-') {
		pad(f, '-', 1);
		s++;
		n--;
	}
	if (!c.left)
		pad(f, zeros ? '0' : ' ', wide);
	putrun(f, s, n);
	if (c.left)
		pad(f, ' ', wide);
}

// The decimal digits of u, written backwards from end; returns the first.
// The divisor is hidden from the compiler, which would otherwise multiply
// by its reciprocal, some fifteen instructions a digit where one div
// gives both the quotient and the remainder.
inline char *
decimal(unsigned u, char *end)
{
	unsigned ten = 10;
	asm("" : "+r"(ten));
	do {
		*--end = static_cast<char>('0' + u % ten);
		u /= ten;
	} while (u != 0);
	return end;
}

// The decimal form of v, written backwards from end; returns its start.
inline const char *
number(int v, char *end)
{
	char *d = decimal(v < 0 ? 0U - static_cast<unsigned>(v) : static_cast<unsigned>(v), end);
	if (v < 0)
		*--d = '-';
	return d;
}

// Puts the literal text at fmt, which is neither a % nor the end, up to
// either, a byte at a time; returns where it stopped.  The stream's place
// is kept here, not in f, which a byte stored could alias.
inline const char *
literal(File *f, const char *fmt)
{
	unsigned char *const buf = f->buf;
	unsigned pos = f->pos;
	char ch = *fmt;
	do {
		if (pos == f->size) {
			f->pos = pos;
			drain(f);
			pos = 0;
		}
		buf[pos++] = static_cast<unsigned char>(ch);
		ch = *++fmt;
	} while (ch != '%' && ch != '\0');
	f->pos = pos;
	return fmt;
}

} // namespace

// Returns the characters put, counted as the bytes f has taken.
int
vformat(File *f, const char *fmt, va_list ap)
{
	const unsigned long start = f->drained + f->pos;
	for (;;) {
		if (*fmt == '\0')
			return static_cast<int>(f->drained + f->pos - start);
		if (*fmt != '%') {
			fmt = literal(f, fmt);
			continue;
		}

		// A plain %s goes straight on; anything else has its flags and
		// width parsed first.
		Conv c{0, false, false};
		const char *p = fmt + 1;
		// cppcheck-suppress variableScope ; s points into it after the branches
		char digits[12];
		const char *s;
		unsigned n;
		auto string = [&]() {
			s = __builtin_va_arg(ap, const char *);
			if (s == nullptr)
				s = "(null)";
			n = length(s);
		};
		if (*p == 's') {
			string();
		} else {
			p = parse(p, c);
			if (*p == 'd') {
				s = number(__builtin_va_arg(ap, int), digits + sizeof digits);
				n = static_cast<unsigned>(digits + sizeof digits - s);
			} else if (*p == 's') {
				string();
			} else if (*p == '%' && p == fmt + 1) {
				s = p;
				n = 1;
			} else {
				// Not a conversion of ours.
				putrun(f, fmt, length(fmt));
				return static_cast<int>(f->drained + f->pos - start);
			}
		}
		if (n < c.width)
			field(f, c, c.zero && !c.left && *p == 'd', s, n);
		else
			putrun(f, s, n);
		fmt = p + 1;
	}
}

void
finish()
{
	drain(out());
	if (is(&files[2], kOpen))
		close(&files[2]);
}

} // namespace dosrt
