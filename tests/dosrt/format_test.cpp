// The run-time formatter against the host's printf: every conversion it
// has, at every edge, the rest of a format written as it stands at one
// it lacks, and CR LF on a text stream.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "../../platform/dos/rt.h"
#include "bytes.h"
#include "fakesys.h"

// The formats come from tables: the point is to hand the runtime and the
// host the same format, whatever it is.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

namespace
{

using fakedos::host;
using fakedos::Printed;
using fakedos::reset;

// The same through the runtime, into a binary file.
template <typename... Args>
Printed
dos(const char *fmt, Args... args)
{
	int n = -1;
	std::string bytes = fakedos::formatted(&n, fmt, args...);
	return {bytes, n};
}

// Every conversion the runtime formats, against the host's, for numbers at
// and around every edge, with every flag, in widths that pad and some that
// do not: the bytes and the count returned.
TEST(Format, MatchesTheHostForEveryConversionItHas)
{
	const int numbers[] = {0,    1,     -1,   7,     -5,     9,     10,    -10,     999,     -999,
	                       1000, -1000, 9999, 10000, -32768, 32767, 65535, INT_MAX, INT_MIN, INT_MIN + 1};
	const char *const formats[] = {"%d",     "%0d",    "%1d",    "%4d",   "%04d",  "%05d",  "%012d",
	                               "%12d",   "%-5d",   "%-0d",   "%-05d", "%0-5d", "%-12d", "%999d",
	                               "%0999d", "%-999d", "x%04dy", "%00d",  "%--3d|"};
	for (const char *fmt : formats)
		for (int n : numbers)
			EXPECT_EQ(dos(fmt, n), host(fmt, n)) << fmt << " with " << n;

	const char *const strings[] = {"", "a", "Vividw -g 3 -r", "%d%s%n", "tab\there"};
	const char *const sformats[] = {"%s",    "%1s",  "%6s",    "%20s", "[%s]",
	                                "%-6s|", "%06s", "%-06s|", "%0s",  "%999s"};
	for (const char *fmt : sformats)
		for (const char *s : strings)
			EXPECT_EQ(dos(fmt, s), host(fmt, s)) << fmt << " with \"" << s << "\"";

	EXPECT_EQ(dos("%s %s%04d", "Vividw -g 3 -r", "CIRB", -5),
	          host("%s %s%04d", "Vividw -g 3 -r", "CIRB", -5));
	EXPECT_EQ(dos("100%% of %d%%", 3), host("100%% of %d%%", 3));
	EXPECT_EQ(dos("%%%s%%", "x"), host("%%%s%%", "x"));
	EXPECT_EQ(dos("%s", static_cast<char *>(nullptr)), host("%s", static_cast<char *>(nullptr)));
	EXPECT_EQ(dos("\n%s", "DTA"), host("\n%s", "DTA")) << "a binary file takes \\n as it is";
}

// At a conversion it does not have, the runtime writes the rest of the
// format as it stands and takes no argument, so nothing reads an argument
// as the wrong type or past the ones given.
TEST(Format, WritesTheRestAsItStandsAtAConversionItLacks)
{
	struct {
		const char *fmt;
		const char *want;
	} const rows[] = {
	    {"%x %d", "%x %d"},   {"%d %x %d", "5 %x %d"}, {"%5.2f|%d", "%5.2f|%d"},
	    {"%ld %d", "%ld %d"}, {"%+d|%d", "%+d|%d"},    {"% d %d", "% d %d"},
	    {"end %", "end %"},   {"%04", "%04"},          {"%9999d|%d", "%9999d|%d"},
	    {"%5% %d", "%5% %d"}, {"%-%d", "%-%d"},        {"a%%b%q%d", "a%b%q%d"},
	};
	for (auto &r : rows)
		EXPECT_EQ(dos(r.fmt, 5, 6), (Printed{r.want, static_cast<int>(std::strlen(r.want))}))
		    << r.fmt;
}

// The console is text: each \n reaches it as CR LF.
TEST(Format, ConsoleLineBreaksAreCrLf)
{
	reset();
	dosrt::fprintf(dosrt::out(), "\nLast frame:\n\n");
	dosrt::flush(dosrt::out());
	EXPECT_EQ(fakedos::world().console, "\r\nLast frame:\r\n\r\n");
}

} // namespace
