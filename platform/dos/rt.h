// The DOS runtime's streams: buffering, formatting and text decoding, in
// plain C++ that builds on any host, so that it can be tested there.  Only
// sys.h talks to DOS.
#pragma once

#define DOSRT_EOF (-1)

namespace dosrt
{

using va_list = __builtin_va_list;

// A stream over a DOS file handle.
struct File {
	int handle;
	unsigned char flags; // the bits below
	unsigned char *buf;
	unsigned size;                  // of buf
	unsigned pos;                   // next byte to take (reading) or bytes held (writing)
	unsigned len;                   // bytes in buf (reading)
	int back;                       // the byte ungetc gave back, or -1
	unsigned char backraw, lastraw; // input bytes that byte stood for, and the last one read
};

enum : unsigned char {
	kRead = 1,
	kWrite = 2,
	kText = 4,  // \n is CR LF on output; CR LF is \n and Ctrl-Z ends input
	kError = 8, // a write was short or failed: the close will say so
	kEnd = 16,  // input has ended
	kOpen = 32,
};

// stdin, stdout and the one file a program may have open.
constexpr int kFiles = 3;
extern File files[kFiles];
File *in();
File *out();

// Resets the streams to their state at start-up.
void init();

File *open(const char *name, const char *mode);
int close(File *f);
int flush(File *f);
int getc(File *f);
int ungetc(int c, File *f);
int seek(File *f, long offset, int whence);
// Formats into f.  A conversion is %, an optional 0 flag, a width of up to
// three digits and a letter: %s and %d are formatted as printf does them;
// with any other letter, %% included, or a longer width, the characters up
// to that one are written as they stand and take no argument.  Returns the
// number of characters formatted.
int vformat(File *f, const char *fmt, va_list ap);
// Flushes and closes every stream, as the program ends.
void finish();

} // namespace dosrt
