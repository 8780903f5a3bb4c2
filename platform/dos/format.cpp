// The run-time formatter: printf's conversions that the runtime has, into
// any stream, and printf and fprintf over it; and what the compile-time
// formatter of print.h calls out of line.  It puts the same bytes into
// every stream; a text stream gets its CR LF as it is written out.
#include "print.h"

namespace dosrt
{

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

// Puts n bytes of s in c's field, where they are fewer than its width.
inline void
place(File *f, Conv c, bool zeros, const char *s, unsigned n)
{
	if (n < c.width)
		field(f, c, zeros, s, n);
	else
		putrun(f, s, n);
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
		place(f, c, c.zero && !c.left && *p == 'd', s, n);
		fmt = p + 1;
	}
}

const char print::kPairs[201] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

void
print::put(File *f, const char *s, unsigned n)
{
	putrun(f, s, n);
}

void
print::number(File *f, Conversion c, int v)
{
	char digits[12];
	const char *s = dosrt::number(v, digits + sizeof digits);
	auto n = static_cast<unsigned>(digits + sizeof digits - s);
	place(f, Conv{c.width, c.left, c.zero}, c.zero && !c.left, s, n);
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
