// A stream's life: the three streams at start-up, the one file opened,
// flushed and closed, and all of them at the end.  No memory is
// allocated: the console's streams have their buffers, and the one file
// takes the memory DOS gave beyond the program's need.
#include "io.h"
#include "sys.h"

namespace dosrt
{

File files[kFiles];

namespace
{

unsigned char inbuf[kInBuf];
unsigned char outbuf[kOutBuf];

void
setup(File *f, int handle, unsigned char flags, unsigned char *buf, unsigned size)
{
	f->handle = handle;
	f->flags = flags | kOpen;
	f->buf = buf;
	f->size = f->whole = size;
	f->pos = f->len = 0;
	f->back = -1;
	f->backlen = f->lastlen = 0;
	f->end = f->drained = 0;
}

// Whether DOS gives handle a device word with all these bits.
bool
marked(int handle, int bits)
{
	int info = sys::info(handle);
	return info >= 0 && (info & bits) == bits;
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

// Standard input on NUL has ended before it begins: DOSBox's NUL answers
// every read in full, with zeros, and never ends.
void
init()
{
	setup(&files[0], 0, kText, inbuf, sizeof inbuf);
	if (marked(0, sys::kDevice | sys::kNul))
		files[0].flags |= kEnd;
	setup(&files[1], 1, kWrite | kText, outbuf, sizeof outbuf);
	files[2].flags = 0;
}

namespace
{

// Whether standard output is a file already open on name.
bool
isoutput(const char *name)
{
	int info = sys::info(1);
	if (info < 0 || (info & sys::kDevice) != 0)
		return false;
	int h = sys::open(name);
	if (h < 0)
		return false;
	bool same = sys::samefile(1, h);
	sys::close(h);
	return same;
}

} // namespace

__attribute__((weak)) int
openhandle(const char *name, const char *mode, unsigned long *end)
{
	*end = 0;
	return mode[0] == 'w' ? sys::create(name) : -1;
}

File *
open(const char *name, const char *mode)
{
	File *f = &files[2];
	unsigned long end = 0;
	// A name that begins with a space is none DOS can hold: DOSBox and
	// MS-DOS refuse it, and FreeDOS writes a directory entry that no
	// command reaches again.  One of spaces alone is blank.
	if (is(f, kOpen) || name[0] == ' ')
		return nullptr;
	// Where standard output is redirected to this very file, the shell's
	// handle on it outlives the program, and on a DOS without SHARE its
	// close writes its own size and first cluster over the batch's: the
	// batch cut, the rest of its clusters lost.  So the batch goes through
	// that handle's open file, from its start, and its close cuts it there.
	bool shared = mode[0] == 'w' && isoutput(name);
	int handle = shared ? sys::dup(1) : openhandle(name, mode, &end);
	if (handle < 0)
		return nullptr;
	if (shared && sys::seek(handle, 0, 0) != 0) {
		sys::close(handle);
		return nullptr;
	}
	// The batch's buffer: the memory beyond the program's need, written
	// out in whole sectors short of the spill.
	unsigned size;
	unsigned char *buf = sys::spare(&size);
	if (size > kFileMost)
		size = kFileMost;
	setup(f, handle,
	      static_cast<unsigned char>((mode[1] == 'b' ? kWrite : kWrite | kText) | (shared ? kShared : 0)),
	      buf, size);
	f->whole = (size - kSpill) & ~(kSector - 1);
	f->end = end;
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
		if (is(f, kShared))
			sys::write(f->handle, f->buf, 0);
		if (!marked(f->handle, sys::kDevice) &&
		    sys::seek(f->handle, 0, 2) != static_cast<long>(f->end))
			f->flags |= kError;
	}
	int r = is(f, kError) ? DOSRT_EOF : 0;
	if (sys::close(f->handle) < 0)
		r = DOSRT_EOF;
	f->flags = 0;
	return r;
}

void
finish()
{
	drain(out());
	if (is(&files[2], kOpen))
		close(&files[2]);
}

} // namespace dosrt
