// Fuzz target for the console-input layer: arbitrary bytes are read the way
// the dialogue reads them, four lines into the real fields and then two
// numbers, and every result is held against a reference reading of the same
// bytes made here: the field's exact contents, the number (capped, as
// strtoll sees the digits), and what is left unread at the end.
#define main framewright_main
#include "../../PROGRAMS/TRELLAX.cpp"
#undef main

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

[[noreturn]] void
broken(const char *what, int field)
{
	std::fprintf(stderr, "input layer broke its contract: %s (read %d)\n", what, field);
	std::abort();
}

// Where the reference reading stands in the input.
struct Ref {
	const std::uint8_t *p;
	std::size_t n, at;
};

// A line answer: false when input has ended, so the field keeps its value.
bool
refline(Ref &r, std::size_t cap, std::string &out)
{
	if (r.at == r.n)
		return false;
	std::string line;
	for (; r.at < r.n && r.p[r.at] != '\n'; r.at++)
		line += static_cast<char>(r.p[r.at]);
	if (r.at < r.n)
		r.at++;
	out.clear();
	for (char c : line)
		if (c != '\r')
			out += c;
	out.resize(out.size() < cap ? out.size() : cap);
	return true;
}

// A "%d" answer: white space, then a sign and digits; false when no digit
// comes, with the sign taken and the offending byte left.
bool
refnum(Ref &r, std::int16_t &out)
{
	while (r.at < r.n && std::isspace(r.p[r.at]))
		r.at++;
	std::size_t start = r.at;
	if (r.at < r.n && (r.p[r.at] == '+' || r.p[r.at] == '-'))
		r.at++;
	std::size_t digits = r.at;
	while (r.at < r.n && std::isdigit(r.p[r.at]))
		r.at++;
	if (r.at == digits)
		return false;
	std::string text(reinterpret_cast<const char *>(r.p) + start, r.at - start);
	long long v = std::strtoll(text.c_str(), nullptr, 10); // saturates
	out = static_cast<std::int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
	return true;
}

void
checkline(char *field, std::size_t size, std::FILE *in, Ref &r, int which)
{
	static const char held[] = "held";
	std::memcpy(field, held, sizeof held);
	readline(field, size, in);

	std::size_t len = strnlen(field, size);
	if (len == size)
		broken("text not zero-terminated within its field", which);
	if (std::memchr(field, '\n', len) || std::memchr(field, '\r', len))
		broken("line end stored in a text", which);

	std::string want;
	if (!refline(r, size - 1, want))
		want = held;
	if (std::memcmp(field, want.data(), want.size()) != 0 || field[want.size()] != '\0')
		broken("text is not the capped line, or not kept at end of input", which);
}

void
checknum(std::int16_t *num, std::FILE *in, Ref &r, int which)
{
	const std::int16_t held = 4321;
	*num = held;
	readnum(num, in);
	std::int16_t want = held;
	refnum(r, want);
	if (*num != want)
		broken("number is not the capped %d value, or not kept on failure", which);
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	// fmemopen refuses an empty buffer; an empty file reads the same.
	std::FILE *in =
	    size ? fmemopen(const_cast<std::uint8_t *>(data), size, "rb") : std::fopen("/dev/null", "rb");
	if (in == nullptr)
		std::abort();
	Ref r{data, size, 0};
	checkline(batname, sizeof batname, in, r, 1);
	checkline(trace, sizeof trace, in, r, 2);
	checkline(final, sizeof final, in, r, 3);
	checkline(fname, sizeof fname, in, r, 4);
	checknum(&f, in, r, 5);
	checknum(&l, in, r, 6);

	// Nothing is read past the last number, and a failed read takes no
	// more than the rule allows.
	for (std::size_t i = r.at; i < size; i++)
		if (std::getc(in) != data[i])
			broken("input consumed past where the reads stop", 7);
	if (std::getc(in) != EOF)
		broken("input longer than it is", 7);
	std::fclose(in);
	return 0;
}
