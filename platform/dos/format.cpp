// The run-time formatter: printf's conversions that the runtime has, into
// any stream, and printf and fprintf over it.  The program's own calls
// never come here, since print.h reads every literal format as the
// program is built, and a .COM's link drops it; it is the contract's
// fallback for any other format, and the oracle print.h's output is
// tested against.  What print.h calls out of line is here too.  A
// conversion is read by print.h's conversion(), the one reading there is.
// It puts the same bytes into every stream; a text stream gets its CR LF
// as it is written out.
#include "print.h"

namespace dosrt
{

namespace
{

using print::Conversion;

// Puts n bytes of s in c's field, wider than n; zero-padded after a
// leading minus sign if zeros.
void
padded(File *f, Conversion c, bool zeros, const char *s, unsigned n)
{
	unsigned fill = c.width - n;
	if (zeros && *s == '-') {
		pad(f, '-', 1);
		s++;
		n--;
	}
	if (!c.left)
		pad(f, zeros ? '0' : ' ', fill);
	putrun(f, s, n);
	if (c.left)
		pad(f, ' ', fill);
}

// Puts n bytes of s in c's field, padded where they are fewer than its
// width.
void
place(File *f, Conversion c, bool zeros, const char *s, unsigned n)
{
	if (n < c.width)
		padded(f, c, zeros, s, n);
	else
		putrun(f, s, n);
}

// The decimal form of v, written backwards from end; returns its start.
const char *
signeddecimal(int v, char *end)
{
	unsigned u = v < 0 ? 0U - static_cast<unsigned>(v) : static_cast<unsigned>(v);
	do {
		*--end = static_cast<char>('0' + u % 10);
		u /= 10;
	} while (u != 0);
	if (v < 0)
		*--end = '-';
	return end;
}

// 16-bit division: u / d, with the remainder in *r, one divw.  Left to
// itself, clang widens it to a 32-bit div, which costs a 386 twice as much.
unsigned short
divide(unsigned short u, unsigned short d, unsigned short *r)
{
	unsigned short q, rem;
	asm("divw %[d]"
	    : "=a"(q), "=d"(rem)
	    : "a"(u), "d"(static_cast<unsigned short>(0)), [d] "r"(d)
	    : "cc");
	*r = rem;
	return q;
}

} // namespace

// Returns the characters put, counted as the bytes f has taken.
int
vformat(File *f, const char *fmt, va_list ap)
{
	const unsigned long start = f->drained + f->pos;
	for (;;) {
		unsigned text = print::textend(fmt, 0);
		putrun(f, fmt, text);
		fmt += text;
		if (*fmt == '\0')
			return static_cast<int>(f->drained + f->pos - start);

		Conversion c = print::conversion(fmt, 0);
		char digits[12];
		const char *s;
		unsigned n;
		if (c.letter == 's') {
			s = __builtin_va_arg(ap, const char *);
			if (s == nullptr)
				s = "(null)";
			n = length(s);
		} else if (c.letter == 'd') {
			s = signeddecimal(__builtin_va_arg(ap, int), digits + sizeof digits);
			n = static_cast<unsigned>(digits + sizeof digits - s);
		} else if (fmt[1] == '%') {
			s = fmt + 1;
			n = 1;
			c.end = 2;
		} else {
			// Not a conversion of ours: its argument's size is unknown.
			putrun(f, fmt, length(fmt));
			return static_cast<int>(f->drained + f->pos - start);
		}
		place(f, c, c.zeros(), s, n);
		fmt += c.end;
	}
}

void
print::put(File *f, const char *s, unsigned n)
{
	putrun(f, s, n);
}

void
print::keep(Kept *k, int v, unsigned width, bool left, bool zero)
{
	bool minus = v < 0;
	auto u = static_cast<unsigned short>(minus ? -v : v);
	unsigned n = (u >= 10000 ? 5 : u >= 1000 ? 4 : u >= 100 ? 3 : u >= 10 ? 2 : 1) + (minus ? 1 : 0);
	k->length = n < width ? width : n;
	for (unsigned i = 0; i < sizeof k->s; i++)
		k->s[i] = zero ? '0' : ' ';
	char *p = k->s + (left ? n : k->length);
	k->last = p - 1;
	do {
		unsigned short r;
		u = divide(u, 10, &r);
		*--p = static_cast<char>('0' + r);
	} while (u != 0);
	if (minus)
		*(zero ? k->s : p - 1) = '-';
	// Beside v, the values of its ten with the same sign, which share all
	// its digits but the last: -9 to -1 where it is one digit below zero.
	int d = *k->last - '0';
	k->table = minus ? "9876543210" : "0123456789";
	k->low = minus ? v - 9 + d : v - d;
	k->span = minus && n == 2 ? 9 : 10;
}

void
print::number(File *f, Conversion c, int v)
{
	char digits[12];
	const char *s = signeddecimal(v, digits + sizeof digits);
	auto n = static_cast<unsigned>(digits + sizeof digits - s);
	place(f, c, c.zeros(), s, n);
}

int
fprintf(File *f, const char *fmt, ...)
{
	va_list ap;
	__builtin_va_start(ap, fmt);
	int n = vformat(f, fmt, ap);
	__builtin_va_end(ap);
	return n;
}

int
printf(const char *fmt, ...)
{
	va_list ap;
	__builtin_va_start(ap, fmt);
	int n = vformat(out(), fmt, ap);
	__builtin_va_end(ap);
	return n;
}

} // namespace dosrt
