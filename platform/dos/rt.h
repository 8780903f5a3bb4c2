// The DOS runtime's streams: buffering, formatting and text decoding, in
// plain C++ over the DOS calls of sys.h, so that they build and are tested
// on an x86 host too (their string instructions are x86's).
#pragma once

#define DOSRT_EOF (-1)

namespace dosrt
{

using va_list = __builtin_va_list;

// What each stream's buffer holds: the input is read a block at a time,
// standard output holds a prompt or two, and the batch takes the memory
// DOS gave beyond the program's need, at least kFileBuf (com.ld counts it
// in the need) and at most kFileMost.  The batch goes to DOS in whole
// buffers, each a whole number of sectors: a line that crosses the end of
// one is stored on into the spill, kSpill bytes past it, which is then
// carried to the front.
constexpr unsigned kInBuf = 512;
constexpr unsigned kOutBuf = 256;
constexpr unsigned kFileBuf = 4096;
constexpr unsigned kSpill = 128;
constexpr unsigned kSector = 512;
constexpr unsigned kFileMost = 32768 + kSpill;

// A stream over a DOS file handle.
struct File {
	int handle;
	unsigned char flags; // the bits below
	unsigned char *buf;
	unsigned size;  // of buf
	unsigned whole; // what a write hands DOS while buf holds more: size, or short of the spill
	unsigned pos;   // next byte to take (reading) or bytes held (writing)
	unsigned len;   // bytes in buf (reading)
	int back;       // the byte ungetc gave back, or -1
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
	kShared = 32, // written through standard output's own open file: the close cuts it
};

// stdin and stdout.
File *in();
File *out();

// Resets the streams to their state at start-up.
void init();

// Opens the one file a program may have open, for writing: mode "w" or
// "wb", or what openhandle() below takes.  nullptr while it is open.
File *open(const char *name, const char *mode);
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
// characters formatted.  The program's own calls, through <cstdio>, have
// their literal formats read as the program is built (print.h), and come
// here only with a format that print.h does not take.
int vformat(File *f, const char *fmt, va_list ap);
__attribute__((format(printf, 2, 3))) int fprintf(File *f, const char *fmt, ...);
__attribute__((format(printf, 1, 2))) int printf(const char *fmt, ...);
// Flushes and closes every stream, as the program ends.
void finish();

// The one seam for a program that opens files in more modes than "w" and
// "wb" (the test stand-ins' append mode): open() asks this for the handle
// and links a program's own in the place of its weak default, which
// creates the file.  Returns the handle, or -1, with *end set to where
// the writes begin.
int openhandle(const char *name, const char *mode, unsigned long *end);

} // namespace dosrt
