// Fuzz target for the DOS runtime's formatter: the bytes become a run of
// literal text and conversions of the kinds the runtime formats (%s, %d,
// the 0 flag, widths), each with its argument, and every piece must come
// out as the host's snprintf writes it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../../platform/dos/rt.h"
#include "../dos/fakesys.h"

// The formats come from tables and from the fuzzer's bytes: the point is
// to hand the runtime and the host the same format, whatever it is.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

extern "C" int
LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	std::size_t at = 0;
	auto take = [&]() -> unsigned { return at < size ? data[at++] : 0; };
	while (at < size) {
		unsigned kind = take() % 4;
		char fmt[16];
		char want[512];
		std::string got;
		if (kind == 0) {
			// Literal text, no per cent sign.
			std::string text;
			for (unsigned n = take() % 16; n != 0; n--) {
				char c = static_cast<char>(take());
				text += c == '%' || c == '\0' ? 'x' : c;
			}
			std::snprintf(want, sizeof want, "%s", text.c_str());
			got = fakedos::formatted(text.c_str(), 0);
		} else if (kind == 1) {
			std::string s;
			for (unsigned n = take() % 24; n != 0; n--) {
				char c = static_cast<char>(take());
				s += c == '\0' ? ' ' : c;
			}
			std::snprintf(fmt, sizeof fmt, "%%%us", take() % 40);
			std::snprintf(want, sizeof want, fmt, s.c_str());
			got = fakedos::formatted(fmt, s.c_str());
		} else {
			std::uint32_t u = take() | take() << 8 | take() << 16 | take() << 24;
			int v;
			std::memcpy(&v, &u, sizeof v);
			std::snprintf(fmt, sizeof fmt, kind == 2 ? "%%0%ud" : "%%%ud", take() % 40);
			std::snprintf(want, sizeof want, fmt, v);
			got = fakedos::formatted(fmt, v);
		}
		if (got != want) {
			std::fprintf(stderr, "format \"%s\": host \"%s\", DOS runtime \"%s\"\n", fmt, want,
			             got.c_str());
			std::abort();
		}
	}
	return 0;
}
