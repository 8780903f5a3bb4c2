// Streams for DOS: what Framewright needs of <cstdio> and no more.  Output
// is held in a buffer and written a block at a time; a short or failed
// write marks the stream, and its close reports it.  Text streams turn \n
// into CR LF on output and CR LF into \n on input, where Ctrl-Z ends the
// input as it ends a DOS text file.  No memory is allocated: each stream
// has its buffer.
#include "rt.h"
#include "sys.h"

#include <cstring>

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

// Writes out what f holds.  DOS reports a full disk as a short write,
// which is as final as an error.
void
drain(File *f)
{
	if (f->pos != 0 && !is(f, kError)) {
		int n = sys::write(f->handle, f->buf, f->pos);
		if (n < 0 || static_cast<unsigned>(n) != f->pos)
			f->flags |= kError;
		else
			f->end += f->pos;
	}
	f->pos = 0;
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

inline void
put(File *f, char c)
{
	if (f->pos == f->size)
		drain(f);
	f->buf[f->pos++] = static_cast<unsigned char>(c);
}

// Puts n bytes of s, a block at a time where the stream is binary: the
// formatter's inner loop, some 26 bytes a frame line.
void
putrun(File *f, const char *s, unsigned n)
{
	if (is(f, kText)) {
		for (; n != 0; n--, s++) {
			if (*s == '\n')
				put(f, '\r');
			put(f, *s);
		}
		return;
	}
	while (n != 0) {
		if (f->pos == f->size)
			drain(f);
		unsigned k = f->size - f->pos < n ? f->size - f->pos : n;
		std::memcpy(f->buf + f->pos, s, k);
		f->pos += k;
		s += k;
		n -= k;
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
	f->end = 0;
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

// A conversion: its flags, its width and its letter.
struct Conv {
	bool left; // the - flag: padded on the right
	bool zero; // the 0 flag: a number padded with zeros after its sign
	unsigned width;
	char letter;
};

// Parses a conversion, p just past its %, into c; returns where the format
// goes on, or nullptr for a conversion the runtime does not have.
const char *
parse(const char *p, Conv &c)
{
	c = Conv{false, false, 0, '%'};
	if (*p == '%')
		return p + 1;
	for (;; p++) {
		if (*p == '-')
			c.left = true;
		else if (*p == '0')
			c.zero = true;
		else
			break;
	}
	for (int i = 0; i < 3 && *p >= '0' && *p <= '9'; i++)
		c.width = c.width * 10 + static_cast<unsigned>(*p++ - '0');
	if (*p != 's' && *p != 'd')
		return nullptr;
	c.letter = *p;
	return p + 1;
}

// Puts n bytes of s, after a minus sign if minus, in a field of c's width;
// returns the characters put.
unsigned
field(File *f, const Conv &c, bool minus, const char *s, unsigned n)
{
	unsigned used = n + (minus ? 1 : 0);
	unsigned pad = c.width > used ? c.width - used : 0;
	char fill = c.zero && !c.left && c.letter == 'd' ? '0' : ' ';
	for (unsigned i = 0; fill == ' ' && !c.left && i < pad; i++)
		put(f, ' ');
	if (minus)
		put(f, '-');
	for (unsigned i = 0; fill == '0' && i < pad; i++)
		put(f, '0');
	putrun(f, s, n);
	for (unsigned i = 0; c.left && i < pad; i++)
		put(f, ' ');
	return used + pad;
}

// The decimal digits of u, written backwards from end; returns the first.
char *
decimal(unsigned u, char *end)
{
	do
		*--end = static_cast<char>('0' + u % 10);
	while ((u /= 10) != 0);
	return end;
}

} // namespace

int
vformat(File *f, const char *fmt, va_list ap)
{
	unsigned count = 0;
	for (;;) {
		const char *run = fmt;
		while (*fmt != '\0' && *fmt != '%')
			fmt++;
		putrun(f, run, static_cast<unsigned>(fmt - run));
		count += static_cast<unsigned>(fmt - run);
		if (*fmt == '\0')
			return static_cast<int>(count);

		Conv c;
		const char *next = parse(fmt + 1, c);
		if (next == nullptr) {
			auto n = static_cast<unsigned>(std::strlen(fmt));
			putrun(f, fmt, n);
			return static_cast<int>(count + n);
		}
		fmt = next;
		if (c.letter == 's') {
			const char *s = __builtin_va_arg(ap, const char *);
			if (s == nullptr)
				s = "(null)";
			count += field(f, c, false, s, static_cast<unsigned>(std::strlen(s)));
		} else if (c.letter == 'd') {
			int v = __builtin_va_arg(ap, int);
			char digits[12];
			char *end = digits + sizeof digits;
			char *d =
			    decimal(v < 0 ? 0U - static_cast<unsigned>(v) : static_cast<unsigned>(v), end);
			count += field(f, c, v < 0, d, static_cast<unsigned>(end - d));
		} else {
			put(f, '%');
			count++;
		}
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
