// The byte reports: how the tests show and compare bytes (bytes.h).
#include "bytes.h"

#include <algorithm>
#include <cstdio>

namespace fwtest
{

// A CR already in the text is kept, so "\r\n" comes out as "\r\r\n".
std::string
crlf(const std::string &text)
{
	std::string s;
	for (char c : text)
		s += c == '\n' ? std::string("\r\n") : std::string(1, c);
	return s;
}

// max counts bytes of s, not characters of the result: 80 control bytes can come out as 320
// characters, with "..." added only when s is longer than max.
std::string
visible(const std::string &s, std::size_t max)
{
	std::string v;
	for (std::size_t i = 0; i < s.size() && i < max; i++) {
		// Unsigned, so that bytes from 0x80 up don't go negative, which would pass for control
		// codes and print as more than two hex digits.
		auto c = static_cast<unsigned char>(s[i]);
		char hex[8];
		if (c == '\r')
			v += "\\r";
		else if (c == '\n')
			v += "\\n";
		else if (c == '\t')
			v += "\\t";
		else if (c == '\\')
			v += "\\\\";
		else if (c < 0x20 || c >= 0x7f) {
			std::snprintf(hex, sizeof hex, "\\x%02x", c);
			v += hex;
		} else
			v += static_cast<char>(c);
	}
	if (s.size() > max)
		v += "...";
	return v;
}

testing::AssertionResult
same(const std::string &what, const std::string &want, const std::string &got)
{
	if (want == got)
		return testing::AssertionSuccess();
	// The search stops at the shorter length, so when one string is a prefix of the other, the
	// offset is that length: "abc" against "abcd" gives 3.
	auto at = static_cast<std::size_t>(
	    std::mismatch(want.begin(), want.begin() + static_cast<long>(std::min(want.size(), got.size())),
	                  got.begin())
	        .first -
	    want.begin());
	auto line = 1 + std::count(want.begin(), want.begin() + static_cast<long>(at), '\n');
	// The window starts up to 40 bytes early: a difference at 100 shows bytes 60 to 139.
	std::size_t from = at < 40 ? 0 : at - 40;
	return testing::AssertionFailure()
	       << what << ": expected " << want.size() << " bytes, got " << got.size()
	       << "; first difference at offset " << at << ", line " << line << "\n  expected: ..."
	       << visible(want.substr(std::min(from, want.size()), 80), 80) << "\n  actual:   ..."
	       << visible(got.substr(std::min(from, got.size()), 80), 80);
}

testing::AssertionResult
samefiles(const std::map<std::string, std::string> &want, const std::map<std::string, std::string> &got)
{
	auto names = [](const std::map<std::string, std::string> &m) {
		std::string s;
		for (const auto &e : m)
			s += (s.empty() ? "" : ", ") + visible(e.first, 60);
		return "{" + s + "}";
	};
	// Sizes are compared first because std::equal would run past the end of a shorter got; maps
	// are sorted, so equal name sets pair up in order.
	bool samenames = want.size() == got.size() &&
	                 std::equal(want.begin(), want.end(), got.begin(),
	                            [](const auto &a, const auto &b) { return a.first == b.first; });
	if (!samenames)
		return testing::AssertionFailure()
		       << "files: expected " << names(want) << ", found " << names(got);
	for (const auto &e : want) {
		// The names match by now, so at() finds its entry; the first file that differs ends the
		// comparison.
		testing::AssertionResult r = same(visible(e.first, 60), e.second, got.at(e.first));
		if (!r)
			return r;
	}
	return testing::AssertionSuccess();
}

} // namespace fwtest
