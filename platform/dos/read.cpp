// The read path: input taken from DOS a block at a time, decoded as DOS
// text where the stream is text (CR LF is \n, Ctrl-Z ends the input), one
// byte given back, and what was read ahead given back to DOS by a seek.
#include "io.h"
#include "sys.h"

namespace dosrt
{

namespace
{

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

} // namespace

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

} // namespace dosrt
