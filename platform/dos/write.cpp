// The write path: bytes put into a stream's buffer and handed on to DOS,
// where a short or failed write marks the stream for its close to report,
// and a text stream's \n becomes CR LF.
#include "io.h"
#include "sys.h"

namespace dosrt
{

namespace
{

// Hands n bytes to DOS; false, with the stream marked, where it took
// fewer.  DOS reports a full disk as a short write, which is as final as
// an error; but MS-DOS takes nothing of a write that does not fit whole,
// so after a write that took nothing the rest goes in pieces of half the
// size, down to a byte: every byte that fits is kept.
bool
hand(File *f, const unsigned char *p, unsigned n)
{
	unsigned piece = n;
	while (n != 0) {
		if (piece > n)
			piece = n;
		int k = sys::write(f->handle, p, piece);
		if (k > 0) {
			f->end += static_cast<unsigned>(k);
			p += k;
			n -= static_cast<unsigned>(k);
		}
		if (k != static_cast<int>(piece)) {
			if (k != 0 || piece == 1) {
				f->flags |= kError;
				return false;
			}
			piece /= 2;
		}
	}
	return true;
}

// A text stream holds \n as it was put and gets its CR LF here, so that
// the formatter puts the same bytes into every stream.  The CR LF form
// goes to DOS through a small buffer of its own, 128 bytes at a time.
void
text(File *f, unsigned n)
{
	unsigned char chunk[130];
	unsigned k = 0;
	for (unsigned i = 0; i < n; i++) {
		if (f->buf[i] == '\n')
			chunk[k++] = '\r';
		chunk[k++] = f->buf[i];
		if ((k >= 128 || i + 1 == n) && !hand(f, chunk, k))
			return;
		if (k >= 128)
			k = 0;
	}
}

// Writes out the first n bytes f holds, and carries the rest to the front.
void
writeout(File *f, unsigned n)
{
	unsigned rest = f->pos - n;
	f->pos = rest;
	f->drained += n;
	if (n != 0 && !is(f, kError)) {
		if (is(f, kText))
			text(f, n);
		else
			hand(f, f->buf, n);
	}
	store(f->buf, reinterpret_cast<const char *>(f->buf + n), rest);
}

} // namespace

void
drain(File *f)
{
	writeout(f, f->pos);
}

unsigned
makeroom(File *f)
{
	if (f->pos >= f->whole)
		writeout(f, f->whole);
	return f->size - f->pos;
}

__attribute__((noinline)) void
putslow(File *f, const char *s, unsigned n)
{
	while (n != 0) {
		if (f->pos == f->size)
			makeroom(f);
		unsigned k = f->size - f->pos < n ? f->size - f->pos : n;
		copy(f, s, k);
		s += k;
		n -= k;
	}
}

__attribute__((noinline)) void
pad(File *f, char c, unsigned n)
{
	for (; n != 0; n--) {
		if (f->pos == f->size)
			makeroom(f);
		f->buf[f->pos++] = static_cast<unsigned char>(c);
	}
}

} // namespace dosrt
