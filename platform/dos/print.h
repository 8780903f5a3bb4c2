// printf and fprintf with the format read when the program is built.
//
// Every format the program prints is a string literal, and <cstdio> hands
// each call here with its literal carried in a type, T, whose text() gives
// it back in a constant expression.  So the format is parsed as the
// program is compiled, and where the call stands become inline code: its
// strings measured and its numbers' fields made, one check that the
// buffer has room for the whole line, and its pieces stored.  Nothing of
// the format is read as the program runs.
//
// Taken here: literal text, %% among it, and %s and %d with the flags -
// and 0 and a width of up to three digits, each with an argument of its
// type: a char pointer for %s; for %d an int, or a narrower integer, which
// an argument makes an int (not an unsigned int, nor a long).  Any other
// literal format, or one whose arguments are of other types, goes whole
// to the run-time formatter, vformat, which prints it as rt.h promises.
// The compiler checks every format as printf's own (see <cstdio>); a
// format that is not a literal does not build, with one error saying so.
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

	// A number padded with zeros, after its sign: 0 without -, which puts
	// it at the left of its field, padded with spaces.
	constexpr bool zeros() const { return zero && !left && letter == 'd'; }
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

// n bytes of s, through the buffer's checks: out of line, since each call
// of the program's that it serves is a prompt or a line past the buffer,
// and one call costs fewer bytes than the checks inline.
void put(File *f, const char *s, unsigned n);
// A %d of any int, or in a wide field: the run-time formatter's steps.
void number(File *f, Conversion c, int v);

// What a conversion puts, measured first: a %s, or a number's field.
struct Piece {
	const char *s;
	unsigned n;
};

// A 16-bit %d's last field, and the values whose fields differ from it in
// the last digit alone: a frame's number is mostly the last one's with
// that digit one more, or one less below zero.
struct Kept {
	static constexpr unsigned kBytes = 8; // stored whole: the widest field it holds
	char s[kBytes];
	unsigned length;   // of the field in s
	char *last;        // its last digit
	const char *table; // that digit of each value from low on
	int low;
	unsigned span; // how many values, or 0 before the first
};

// Keeps v's field in k, of the width given or wider (format.cpp).
void keep(Kept *k, int v, unsigned width, bool left, bool zero);

// Whether a %d with this argument is kept: a 16-bit value, in a field
// Kept holds.
template <typename A>
constexpr bool
keepable(Conversion c)
{
	return sizeof(A) < sizeof(int) && c.width <= Kept::kBytes;
}

// The field of a 16-bit %d whose % is at T's index At.  Each conversion
// of each call keeps its own; only a value whose digits but the last are
// not the last field's is made afresh, out of line.
template <typename T, unsigned At>
__attribute__((always_inline)) inline const char *
field(int v, unsigned *n)
{
	constexpr Conversion c = conversion(T::text(), At);
	static Kept k;
	auto i = static_cast<unsigned>(v - k.low);
	if (__builtin_expect(i < k.span, 1))
		*k.last = k.table[i];
	else
		keep(&k, v, c.width, c.left, c.zeros());
	*n = k.length;
	return k.s;
}

// A call goes over its format twice, the second time in one of two ways:
// kMeasure measures its conversions, so that one check sees whether the
// buffer has room for the whole line; kStore stores the pieces through one
// pointer, d, no check a piece; kPut puts them through the buffer's checks
// a piece at a time, where even a buffer written out lacks the room, or
// nothing is converted.
enum Pass { kMeasure, kStore, kPut };

template <Pass P>
__attribute__((always_inline)) inline void
bytes(File *f, unsigned char *&d, const char *s, unsigned n)
{
	if constexpr (P == kStore)
		d = store(d, s, n);
	else
		put(f, s, n);
}

// N bytes of the format's own text: up to four stored where they stand.
template <Pass P, unsigned N>
__attribute__((always_inline)) inline void
verbatim(File *f, unsigned char *&d, const char *s)
{
	if constexpr (P == kStore && N <= 4) {
		for (unsigned k = 0; k < N; k++)
			d[k] = static_cast<unsigned char>(s[k]);
		d += N;
	} else if constexpr (P != kMeasure && N > 0) {
		bytes<P>(f, d, s, N);
	}
}

template <Pass P>
__attribute__((always_inline)) inline void
spaces(File *f, unsigned char *&d, unsigned n)
{
	if constexpr (P == kStore) {
		for (; n != 0; n--)
			*d++ = ' ';
	} else {
		pad(f, ' ', n);
	}
}

// A pass over T's format from its index I on, its conversions' pieces in
// p: returns the most bytes the line can take.
template <Pass P, typename T, unsigned I, typename... A>
unsigned walk(File *f, unsigned char *&d, Piece *p, A... a);

// The first argument's conversion, whose % is at At, and the rest.
template <Pass P, typename T, unsigned At, typename A, typename... R>
__attribute__((always_inline)) inline unsigned
convert(File *f, unsigned char *&d, Piece *p, A a, R... r)
{
	constexpr Conversion c = conversion(T::text(), At);
	unsigned room = c.width > 11 ? c.width : 11; // any int's sign and digits
	if constexpr (P == kMeasure && c.letter == 's') {
		const char *s = a;
		p->s = s != nullptr ? s : "(null)";
		p->n = length(p->s);
		room = p->n < c.width ? c.width : p->n;
	} else if constexpr (P == kMeasure && keepable<A>(c)) {
		p->s = field<T, At>(a, &p->n);
		room = Kept::kBytes; // the whole of the kept field is stored
	} else if constexpr (c.letter == 's') {
		unsigned fill = p->n < c.width ? c.width - p->n : 0;
		if constexpr (c.width != 0 && !c.left)
			spaces<P>(f, d, fill);
		bytes<P>(f, d, p->s, p->n);
		if constexpr (c.width != 0 && c.left)
			spaces<P>(f, d, fill);
	} else if constexpr (keepable<A>(c) && P == kStore) {
		__builtin_memcpy(d, p->s, Kept::kBytes);
		d += p->n;
	} else if constexpr (keepable<A>(c)) {
		put(f, p->s, p->n);
	} else if constexpr (P != kMeasure) {
		if constexpr (P == kStore)
			f->pos = static_cast<unsigned>(d - f->buf);
		number(f, c, a);
		d = f->buf + f->pos;
	}
	return room + walk<P, T, c.end>(f, d, p + 1, r...);
}

// The text up to the next conversion, a %% one % of it, and on.
template <Pass P, typename T, unsigned I, typename... A>
__attribute__((always_inline)) inline unsigned
walk(File *f, unsigned char *&d, Piece *p, A... a)
{
	constexpr const char *s = T::text();
	constexpr unsigned at = textend(s, I);
	constexpr bool percent = s[at] == '%' && s[at + 1] == '%';
	verbatim<P, at - I + percent>(f, d, s + I);
	if constexpr (percent)
		return at + 1 - I + walk<P, T, at + 2>(f, d, p, a...);
	else if constexpr (s[at] == '%')
		return at - I + convert<P, T, at>(f, d, p, a...);
	else
		return at - I;
}

// printf's and fprintf's body: the passes where the format is ours, the
// run-time formatter where it is not.  Returns the characters put, as
// the bytes f has taken, which the compiler drops where nobody asks.
template <typename T, typename... A>
__attribute__((always_inline)) inline int
format(File *f, T, A... a)
{
	if constexpr (takes<A...>(T::text(), 0)) {
		const unsigned long start = f->drained + f->pos;
		Piece p[sizeof...(A) + 1];
		unsigned char *d = nullptr;
		unsigned room = walk<kMeasure, T, 0>(f, d, p, a...);
		if (sizeof...(A) == 0 || (f->size - f->pos < room && makeroom(f) < room)) {
			walk<kPut, T, 0>(f, d, p, a...);
		} else {
			d = f->buf + f->pos;
			walk<kStore, T, 0>(f, d, p, a...);
			f->pos = static_cast<unsigned>(d - f->buf);
		}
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
