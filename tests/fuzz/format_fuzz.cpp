// Fuzz target for the DOS runtime's formatter: the bytes become formats of
// the subset the runtime has, literal text with %% in it around one
// conversion of %s or %d with its flags (- and 0) and a width of up to
// three digits, each with its argument.  Every one must come out as the
// host's snprintf writes it, with the count it returns.  Then a conversion
// the runtime lacks is appended, and the rest of the format must follow as
// it stands.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../../platform/dos/rt.h"
#include "../dosrt/fakesys.h"

// The formats come from the fuzzer's bytes: the point is to hand the
// runtime and the host the same format, whatever it is.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

namespace
{

struct Input {
	const std::uint8_t *data;
	std::size_t size, at = 0;
	unsigned take() { return at < size ? data[at++] : 0; }
};

// Literal text: any byte but NUL, a % doubled.
std::string
literal(Input &in)
{
	std::string text;
	for (unsigned n = in.take() % 8; n != 0; n--) {
		char c = static_cast<char>(in.take());
		text += c == '\0' ? std::string("x") : c == '%' ? std::string("%%") : std::string(1, c);
	}
	return text;
}

void
check(const std::string &fmt, const fakedos::Printed &want, const fakedos::Printed &got)
{
	if (!(got == want)) {
		std::fprintf(stderr, "format \"%s\": host \"%s\" (%d), DOS runtime \"%s\" (%d)\n",
		             fmt.c_str(), want.bytes.c_str(), want.count, got.bytes.c_str(), got.count);
		std::abort();
	}
}

// What the host and the runtime make of fmt with the one argument.
template <typename T>
void
both(const std::string &fmt, T arg, fakedos::Printed &host, fakedos::Printed &runtime)
{
	host = fakedos::host(fmt.c_str(), arg);
	runtime.bytes = fakedos::formatted(&runtime.count, fmt.c_str(), arg);
}

} // namespace

extern "C" int
LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	Input in{data, size};
	while (in.at < size) {
		const char *const flags[] = {"", "-", "0", "-0", "0-", "00", "--"};
		std::string conv = std::string("%") + flags[in.take() % 7];
		unsigned digits = in.take() % 4;
		unsigned width = in.take() | in.take() << 8;
		if (digits != 0)
			conv += std::to_string(width % (digits == 1 ? 10 : digits == 2 ? 100 : 1000));
		bool str = in.take() % 2 == 0;
		conv += str ? "s" : "d";
		std::string fmt = literal(in) + conv + literal(in);

		std::string s;
		for (unsigned n = in.take() % 24; n != 0; n--) {
			char c = static_cast<char>(in.take());
			s += c == '\0' ? ' ' : c;
		}
		std::uint32_t u = in.take() | in.take() << 8 | in.take() << 16 | in.take() << 24;
		int v;
		std::memcpy(&v, &u, sizeof v);

		fakedos::Printed want, got;
		if (str)
			both(fmt, s.c_str(), want, got);
		else
			both(fmt, v, want, got);
		check(fmt, want, got);

		// A conversion the runtime lacks: what came before is formatted,
		// the rest written as it stands.
		// A lone % can only end a format.
		const char *const lacking[] = {"%x", "%5.2f", "%ld", "%+d", "% d", "%1234d", "%c", "%"};
		unsigned which = in.take() % 8;
		std::string rest = lacking[which] + (which == 7 ? std::string() : literal(in) + conv);
		std::string whole = want.bytes + rest;
		got.bytes = str ? fakedos::formatted(&got.count, (fmt + rest).c_str(), s.c_str())
		                : fakedos::formatted(&got.count, (fmt + rest).c_str(), v);
		check(fmt + rest, {whole, static_cast<int>(whole.size())}, got);
	}
	return 0;
}
