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

// stdout is small, so that a prompt costs one write; the batch and the
// input are read and written in blocks.
unsigned char inbuf[512];
unsigned char outbuf[256];
unsigned char filebuf[4096];

// Writes out what f holds.  DOS reports a full disk as a short write,
// which is as final as an error.
void
drain(File *f)
{
	if (f->pos != 0 && !(f->flags & kError)) {
		int n = sys::write(f->handle, f->buf, f->pos);
		if (n < 0 || static_cast<unsigned>(n) != f->pos)
			f->flags |= kError;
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
	if (f->flags & kText) {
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
	f->backraw = f->lastraw = 0;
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
	setup(&files[0], 0, kRead | kText, inbuf, sizeof inbuf);
	setup(&files[1], 1, kWrite | kText, outbuf, sizeof outbuf);
	files[2].flags = 0;
}

File *
open(const char *name, const char *mode)
{
	File *f = &files[2];
	if (f->flags & kOpen)
		return nullptr;
	unsigned char flags = kText;
	int handle = -1;
	for (const char *m = mode + 1; *m != '\0'; m++)
		if (*m == 'b')
			flags = 0;
	switch (mode[0]) {
	case 'w':
		handle = sys::create(name);
		flags |= kWrite;
		break;
	case 'a':
		handle = sys::open(name, 1);
		if (handle >= 0 && sys::seek(handle, 0, 2) < 0) {
			sys::close(handle);
			return nullptr;
		}
		if (handle < 0)
			handle = sys::create(name);
		flags |= kWrite;
		break;
	default:
		return nullptr;
	}
	if (handle < 0)
		return nullptr;
	setup(f, handle, flags, filebuf, sizeof filebuf);
	return f;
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
	if (f->flags & kWrite) {
		drain(f);
		sys::commit(f->handle);
		sys::seek(f->handle, 0, 1);
	}
	return f->flags & kError ? DOSRT_EOF : 0;
}

// The close itself has DOS write out what it holds for the handle.
int
close(File *f)
{
	if (f->flags & kWrite)
		drain(f);
	int r = f->flags & kError ? DOSRT_EOF : 0;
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
		f->lastraw = f->backraw;
		return c;
	}
	if (f->flags & kEnd)
		return DOSRT_EOF;
	if (f->pos == f->len && !fill(f))
		return DOSRT_EOF;
	int c = f->buf[f->pos++];
	f->lastraw = 1;
	if (!(f->flags & kText))
		return c;
	if (c == 0x1a) {
		// Stays unread, where a seek gives the input back.
		f->pos--;
		f->flags |= kEnd;
		return DOSRT_EOF;
	}
	if (c == '\r' && (f->pos < f->len || fill(f)) && f->buf[f->pos] == '\n') {
		f->pos++;
		f->lastraw = 2;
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
	f->backraw = f->lastraw;
	return f->back;
}

int
seek(File *f, long offset, int whence)
{
	if (f->flags & kWrite) {
		drain(f);
	} else if (whence == 1) {
		// What was read ahead, and a byte given back, go back to the input.
		offset -= static_cast<long>(f->len - f->pos);
		if (f->back >= 0)
			offset -= f->backraw;
	}
	if (sys::seek(f->handle, offset, whence) < 0)
		return -1;
	f->pos = f->len = 0;
	f->back = -1;
	f->flags &= static_cast<unsigned char>(~kEnd);
	return 0;
}

int
vformat(File *f, const char *fmt, va_list ap)
{
	int count = 0;
	for (;;) {
		const char *run = fmt;
		while (*fmt != '\0' && *fmt != '%')
			fmt++;
		if (fmt != run) {
			putrun(f, run, static_cast<unsigned>(fmt - run));
			count += static_cast<int>(fmt - run);
		}
		if (*fmt == '\0')
			return count;

		const char *conv = fmt++;
		bool zero = false;
		unsigned width = 0;
		if (*fmt == '0') {
			zero = true;
			fmt++;
		}
		for (int i = 0; i < 3 && *fmt >= '0' && *fmt <= '9'; i++)
			width = width * 10 + static_cast<unsigned>(*fmt++ - '0');

		char digits[12];
		const char *s;
		unsigned n;
		bool minus = false;
		if (*fmt == 's') {
			s = __builtin_va_arg(ap, const char *);
			if (s == nullptr)
				s = "(null)";
			n = static_cast<unsigned>(std::strlen(s));
		} else if (*fmt == 'd') {
			int v = __builtin_va_arg(ap, int);
			unsigned u = v < 0 ? 0U - static_cast<unsigned>(v) : static_cast<unsigned>(v);
			minus = v < 0;
			char *d = digits + sizeof digits;
			do
				*--d = static_cast<char>('0' + u % 10);
			while ((u /= 10) != 0);
			s = d;
			n = static_cast<unsigned>(digits + sizeof digits - d);
		} else {
			// Not a conversion of ours: written as it stands.
			if (*fmt != '\0')
				fmt++;
			putrun(f, conv, static_cast<unsigned>(fmt - conv));
			count += static_cast<int>(fmt - conv);
			continue;
		}
		const bool zeros = zero && *fmt == 'd';
		fmt++;

		// The 0 flag pads a number after its sign; anything else is
		// padded with spaces before it.
		unsigned used = n + minus;
		unsigned pad = width > used ? width - used : 0;
		count += static_cast<int>(used + pad);
		for (unsigned i = 0; !zeros && i < pad; i++)
			put(f, ' ');
		if (minus)
			put(f, '-');
		for (unsigned i = 0; zeros && i < pad; i++)
			put(f, '0');
		putrun(f, s, n);
	}
}

void
finish()
{
	drain(out());
	if (files[2].flags & kOpen)
		close(&files[2]);
}

} // namespace dosrt
