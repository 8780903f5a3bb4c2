// printf and fprintf with the format read when the program is built.
//
// Every format the program prints is a string literal, and <cstdio> hands
// each call here with its literal carried in a type, T, whose text() gives
// it back in a constant expression.  So the format is parsed as the
// program is compiled, and each piece of it becomes inline code where
// the call stands: a literal run of up to four bytes stored, a longer one
// copied by one out-of-line call, a %s measured and copied, a %d of a
// 16-bit value made into digits two a 16-bit division, a wider one by the
// run-time formatter's conversion.  Nothing of the format is read as the
// program runs.
//
// Taken here: literal text, %% among it, and %s and %d with the flags -
// and 0 and a width of up to three digits, each with an argument of its
// type: a char pointer for %s; for %d an int, or a narrower integer, which
// an argument makes an int (not an unsigned int, nor a long).  Any
// other literal format, or one whose arguments are of other types, goes
// whole to the run-time formatter, vformat, which prints it as rt.h
// promises.  The compiler checks every format as printf's own (see
// <cstdio>); a format that is not a literal does not build, with one
// error saying so.
#pragma once

#include "io.h"

// The type that carries a call's format, its first argument: text() gives
// the literal back in a constant expression.  A format that is not a
// literal is one error where the call stands, the static_assert's; the
// type that would refer to it is then never made.
#define FW_FORMAT(...) FW_FORMAT_(__VA_ARGS__, 0)
#define FW_FORMAT_(fmt, ...)                                                                                 \
	[](auto literal) {                                                                                   \
		static_assert(decltype(literal)::value, "a printf format must be a string literal");         \
		if constexpr (decltype(literal)::value) {                                                    \
			struct Format {                                                                      \
				static constexpr const char *text() { return fmt; }                          \
			};                                                                                   \
			return Format{};                                                                     \
		} else {                                                                                     \
			return ::dosrt::print::NoFormat{};                                                   \
		}                                                                                            \
	}(::dosrt::print::IsLiteral<::dosrt::print::kArray<decltype((fmt))>>{})

namespace dosrt::print
{

// Whether a format's type is a literal's, an array of char; and that
// answer as a type, for FW_FORMAT.
template <typename T> inline constexpr bool kArray = false;
template <decltype(sizeof 0) N> inline constexpr bool kArray<const char (&)[N]> = true;
template <bool B> struct IsLiteral {
	static constexpr bool value = B;
};
// What FW_FORMAT gives where the build has failed already.
struct NoFormat {
	static constexpr const char *text() { return ""; }
};

// A conversion as the format spells it, from its % to past its letter:
// the one reading of a conversion, for this formatter as the program is
// built and for the run-time one (format.cpp) as it runs.
struct Conversion {
	unsigned end;   // the index past its letter
	unsigned width; // 0 for none
	bool left, zero;
	char letter; // 0 where it is not one of ours
};

constexpr unsigned
digitval(char c)
{
	return static_cast<unsigned>(c - '0');
}

// The index of the next % at or after i, or of the end: where the
// literal text from i ends.
constexpr unsigned
textend(const char *s, unsigned i)
{
	while (s[i] != '\0' && s[i] != '%')
		i++;
	return i;
}

// The conversion whose % is at s[i].
constexpr Conversion
conversion(const char *s, unsigned i)
{
	Conversion c{i + 1, 0, false, false, 0};
	for (;; c.end++) {
		if (s[c.end] == '-')
			c.left = true;
		else if (s[c.end] == '0')
			c.zero = true;
		else
			break;
	}
	for (unsigned n = 0; digitval(s[c.end]) < 10; n++, c.end++) {
		if (n == 3)
			return c;
		c.width = c.width * 10 + digitval(s[c.end]);
	}
	if (s[c.end] == 's' || s[c.end] == 'd')
		c.letter = s[c.end++];
	return c;
}

// The argument types taken: a char pointer for %s, and for %d an integer
// that is an int or becomes one as an argument.
template <typename A> inline constexpr bool kString = false;
template <> inline constexpr bool kString<const char *> = true;
template <> inline constexpr bool kString<char *> = true;

template <typename A> inline constexpr bool kNumber = false;
template <> inline constexpr bool kNumber<int> = true;
template <> inline constexpr bool kNumber<short> = true;
template <> inline constexpr bool kNumber<unsigned short> = true;
template <> inline constexpr bool kNumber<char> = true;
template <> inline constexpr bool kNumber<signed char> = true;
template <> inline constexpr bool kNumber<unsigned char> = true;

// Whether the format from s[i] on is ours, with these arguments for its
// conversions, one each and none left over.
template <typename... A>
constexpr bool
takes(const char *s, unsigned i)
{
	constexpr bool strings[] = {kString<A>..., false};
	constexpr bool numbers[] = {kNumber<A>..., false};
	unsigned k = 0;
	for (;;) {
		i = textend(s, i);
		if (s[i] == '\0')
			return k == sizeof...(A);
		if (s[i + 1] == '%') {
			i += 2;
			continue;
		}
		Conversion c = conversion(s, i);
		if (k == sizeof...(A) || !(c.letter == 's' ? strings[k] : c.letter == 'd' && numbers[k]))
			return false;
		k++;
		i = c.end;
	}
}

// n bytes of literal text at s.  Up to four are stored where they stand;
// more go through put, one call for all of them.
void put(File *f, const char *s, unsigned n);

template <unsigned N>
__attribute__((always_inline)) inline void
literal(File *f, const char *s)
{
	if constexpr (N > 4) {
		put(f, s, N);
	} else if constexpr (N > 0) {
		if (f->size - f->pos < N)
			drain(f);
		unsigned char *d = f->buf + f->pos;
		for (unsigned k = 0; k < N; k++)
			d[k] = static_cast<unsigned char>(s[k]);
		f->pos += N;
	}
}

// An index as wide as a pointer, which clang-tidy wants for an offset.
using Index = decltype(sizeof(const char *));

// "00" to "99", two digits a division.
extern const char kPairs[201];

// 16-bit division: u / d, with the remainder in *r, one divw.  Left to
// itself, clang widens it to a 32-bit div, which costs a 386 twice as much.
__attribute__((always_inline)) inline unsigned short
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

// The digits of u written backwards from end, two a division while
// there are more than two.
__attribute__((always_inline)) inline void
decimal16(unsigned short u, unsigned char *end)
{
	while (u >= 100) {
		unsigned short r;
		u = divide(u, 100, &r);
		const char *pair = kPairs + 2 * static_cast<Index>(r);
		end -= 2;
		end[0] = static_cast<unsigned char>(pair[0]);
		end[1] = static_cast<unsigned char>(pair[1]);
	}
	if (u >= 10) {
		const char *pair = kPairs + 2 * static_cast<Index>(u);
		end[-2] = static_cast<unsigned char>(pair[0]);
		end[-1] = static_cast<unsigned char>(pair[1]);
	} else {
		end[-1] = static_cast<unsigned char>('0' + u);
	}
}

// How many digits u has.
inline unsigned
count(unsigned short u)
{
	return u >= 10000 ? 5 : u >= 1000 ? 4 : u >= 100 ? 3 : u >= 10 ? 2 : 1;
}

// A %d of a value that fits 16 bits, in a field of width W: the sign and
// digits after spaces, or before them for L, or with zeros between for
// Z.  Written in place, the buffer made room for first.
template <unsigned W, bool L, bool Z>
__attribute__((always_inline)) inline void
number16(File *f, int v)
{
	bool minus = v < 0;
	auto u = static_cast<unsigned short>(minus ? -v : v);
	unsigned n = count(u) + (minus ? 1 : 0);
	unsigned wide = n < W ? W : n;
	if (f->size - f->pos < wide)
		drain(f);
	unsigned char *d = f->buf + f->pos;
	f->pos += wide;
	unsigned fill = wide - n;
	unsigned char *padding = L ? d + n : Z && minus ? d + 1 : d;
	for (unsigned k = 0; k < fill; k++)
		padding[k] = Z ? '0' : ' ';
	if (minus)
		*(L || Z ? d : d + fill) = '-';
	decimal16(u, L ? d + n : d + wide);
}

// A %d of any int, or in a wide field: the run-time formatter's steps.
void number(File *f, Conversion c, int v);

// The conversion whose % is at T's index At, with its argument.
template <typename T, unsigned At, typename A>
__attribute__((always_inline)) inline void
convert(File *f, A a)
{
	constexpr Conversion c = conversion(T::text(), At);
	if constexpr (c.letter == 's') {
		const char *s = a;
		if (s == nullptr)
			s = "(null)";
		unsigned n = length(s);
		if constexpr (c.width != 0 && !c.left) {
			if (n < c.width)
				pad(f, ' ', c.width - n);
		}
		putrun(f, s, n);
		if constexpr (c.width != 0 && c.left) {
			if (n < c.width)
				pad(f, ' ', c.width - n);
		}
	} else if constexpr (sizeof(A) < sizeof(int) && c.width <= 8) {
		// A narrow field, which any buffer has room for once drained.
		// cppcheck-suppress constStatement ; a template's arguments, read as comparisons
		number16<c.width, c.left, c.zero && !c.left>(f, a);
	} else {
		number(f, c, a);
	}
}

// The format of T from its index I on, where no argument is left: the
// literal run, and after a %% the rest.
template <typename T, unsigned I>
__attribute__((always_inline)) inline void
pieces(File *f)
{
	constexpr const char *s = T::text();
	constexpr unsigned at = textend(s, I);
	literal<at - I>(f, s + I);
	if constexpr (s[at] == '%') {
		// %%: one % goes with the text before it.
		literal<1>(f, "%");
		pieces<T, at + 2>(f);
	}
}

// The same with arguments left: the literal run, then the conversion of
// the first argument or a %%, then the rest.
template <typename T, unsigned I, typename A, typename... R>
__attribute__((always_inline)) inline void
pieces(File *f, A a, R... r)
{
	constexpr const char *s = T::text();
	constexpr unsigned at = textend(s, I);
	literal<at - I>(f, s + I);
	if constexpr (s[at + 1] == '%') {
		literal<1>(f, "%");
		pieces<T, at + 2>(f, a, r...);
	} else {
		convert<T, at>(f, a);
		pieces<T, conversion(s, at).end>(f, r...);
	}
}

// printf's and fprintf's body: the pieces where the format is ours, the
// run-time formatter where it is not.  Returns the characters put, as
// the bytes f has taken, which the compiler drops where nobody asks.
template <typename T, typename... A>
__attribute__((always_inline)) inline int
format(File *f, T, A... a)
{
	if constexpr (takes<A...>(T::text(), 0)) {
		const unsigned long start = f->drained + f->pos;
		pieces<T, 0>(f, a...);
		return static_cast<int>(f->drained + f->pos - start);
	} else {
		// The call site's format, checked there as a literal.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
		return dosrt::fprintf(f, T::text(), a...);
#pragma GCC diagnostic pop
	}
}

} // namespace dosrt::print
