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
	unsigned char backlen, lastlen; // how many input bytes that byte stood for, and the last one read
	unsigned long end;              // where the writes have taken the file
	unsigned long drained;          // bytes put and then drained, written or not
};

enum : unsigned char {
	kWrite = 1,
	kText = 2,  // \n is CR LF on output; CR LF is \n and Ctrl-Z ends input
	kError = 4, // a write was short or failed: the close will say so
	kEnd = 8,   // input has ended
	kOpen = 16,
};

// stdin, stdout and the one file a program may have open.
constexpr int kFiles = 3;
extern File files[kFiles];
File *in();
File *out();

// Resets the streams to their state at start-up.
void init();

// Opens the one file, for writing: mode "w" or "wb".  It is weak, so that
// a program needing more (the test stand-ins' append mode) can link its
// own, built on attach.
File *open(const char *name, const char *mode);
// Makes the one file a stream over an open handle, text unless binary;
// its end is taken to be 0 until the caller says otherwise.
File *attach(int handle, bool binary);
int close(File *f);
int flush(File *f);
int getc(File *f);
int ungetc(int c, File *f);
int seek(File *f, long offset, int whence);
// Formats into f as printf does, for a subset of its conversions: %%, and
// %s and %d with the flags - and 0 and a width of up to three digits.  At
// any other conversion (a precision, a size, another letter, a longer
// width), the rest of the format is written as it stands and no further
// argument is taken, since its size is unknown.  Returns the number of
// characters formatted.
int vformat(File *f, const char *fmt, va_list ap);
// Flushes and closes every stream, as the program ends.
void finish();

} // namespace dosrt
