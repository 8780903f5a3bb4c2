// The DOS runtime tested on the host, over a stand-in for the DOS calls
// that can cut reads short and make writes and closes fail: the formatter
// against the host's snprintf, the input decoding at every block size, the
// giving back of read-ahead input, and the write path's faults.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "../../platform/dos/rt.h"
#include "fakesys.h"

// The formats come from tables and from the fuzzer's bytes: the point is
// to hand the runtime and the host the same format, whatever it is.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

namespace
{

using fakedos::formatted;
using fakedos::reset;

// Formats into a stream, as the DOS build's fprintf does.
__attribute__((format(printf, 2, 3))) void
put(dosrt::File *f, const char *fmt, ...)
{
	std::va_list ap;
	va_start(ap, fmt);
	dosrt::vformat(f, fmt, ap);
	va_end(ap);
}

std::string
host(const char *fmt, ...)
{
	char buf[256];
	std::va_list ap;
	va_start(ap, fmt);
	std::vsnprintf(buf, sizeof buf, fmt, ap);
	va_end(ap);
	return buf;
}

// Every conversion the runtime formats, against the host's, for numbers at
// and around every edge, in every width that pads and some that do not.
TEST(Format, MatchesTheHostForEveryConversionItHas)
{
	const int numbers[] = {0,    1,     -1,   7,     -5,     9,     10,    -10,     999,     -999,
	                       1000, -1000, 9999, 10000, -32768, 32767, 65535, INT_MAX, INT_MIN, INT_MIN + 1};
	const char *const formats[] = {"%d", "%0d", "%1d", "%4d", "%04d", "%05d", "%012d", "%12d", "x%04dy"};
	for (const char *fmt : formats)
		for (int n : numbers)
			EXPECT_EQ(formatted(fmt, n), host(fmt, n)) << fmt << " with " << n;

	const char *const strings[] = {"", "a", "Vividw -g 3 -r", "%d%s%n", "tab\there"};
	const char *const sformats[] = {"%s", "%1s", "%6s", "%20s", "[%s]"};
	for (const char *fmt : sformats)
		for (const char *s : strings)
			EXPECT_EQ(formatted(fmt, s), host(fmt, s)) << fmt << " with \"" << s << "\"";

	EXPECT_EQ(formatted("%s %s%04d", "Vividw -g 3 -r", "CIRB", -5), "Vividw -g 3 -r CIRB-005");
	EXPECT_EQ(formatted("\n%s", "DTA"), "\nDTA") << "a binary file takes \\n as it is";
}

// Anything else is written as it stands and takes no argument, so nothing
// reads past the arguments given.
TEST(Format, WritesOtherConversionsAsTheyStand)
{
	struct {
		const char *fmt;
		const char *want;
	} const rows[] = {
	    {"%x %d", "%x 5"},   {"100%% %d", "100%% 5"}, {"%5.2f|%d", "%5.2f|5"},
	    {"%ld %d", "%ld 5"}, {"%-4d|%d", "%-4d|5"},   {"end %", "end %"},
	    {"%04", "%04"},      {"%s", "(null)"},        {"%9999d|%d", "%9999d|5"},
	};
	for (auto &r : rows) {
		std::string got = r.fmt == std::string("%s") ? formatted(r.fmt, static_cast<char *>(nullptr))
		                                             : formatted(r.fmt, 5);
		EXPECT_EQ(got, r.want) << r.fmt;
	}
}

// The console is text: each \n reaches it as CR LF.
TEST(Format, ConsoleLineBreaksAreCrLf)
{
	reset();
	put(dosrt::out(), "\nLast frame:\n\n");
	dosrt::flush(dosrt::out());
	EXPECT_EQ(fakedos::world().console, "\r\nLast frame:\r\n\r\n");
}

// Reads stdin to its end, a character at a time.
std::string
readall(const std::string &input, unsigned readmax)
{
	reset().input = input;
	fakedos::world().readmax = readmax;
	std::string got;
	for (int c; (c = dosrt::getc(dosrt::in())) != DOSRT_EOF;)
		got += static_cast<char>(c);
	EXPECT_EQ(dosrt::getc(dosrt::in()), DOSRT_EOF) << "the end of input must last";
	return got;
}

TEST(Input, DecodesDosTextAtEveryBlockSize)
{
	const std::string longline = std::string(1500, 'x') + "\r\n";
	struct {
		const char *name;
		std::string input, want;
	} const rows[] = {
	    {"CR LF is a line feed", "RUN.BAT\r\nVividw\r\n", "RUN.BAT\nVividw\n"},
	    {"a lone LF stays", "a\nb\n", "a\nb\n"},
	    {"a lone CR stays", "a\rb\r", "a\rb\r"},
	    {"CR CR LF", "a\r\r\nb", "a\r\nb"},
	    {"Ctrl-Z ends the input",
	     "1\r\n3\r\n\x1a"
	     "after",
	     "1\n3\n"},
	    {"Ctrl-Z mid-line", "DTA\x1a *.TGA\r\n", "DTA"},
	    {"a line longer than a block", longline + "next\r\n", std::string(1500, 'x') + "\nnext\n"},
	    {"no line end at the end", "3", "3"},
	    {"empty", "", ""},
	};
	for (auto &r : rows)
		for (unsigned readmax : {1u, 2u, 3u, 511u, 512u, 4096u})
			EXPECT_EQ(readall(r.input, readmax), r.want) << r.name << ", reads of " << readmax;
}

TEST(Input, ReadsInBlocksAndShowsPendingOutputFirst)
{
	reset().input = std::string(2000, 'a');
	put(dosrt::out(), "First frame:");
	dosrt::getc(dosrt::in());
	auto &w = fakedos::world();
	ASSERT_GE(w.calls.size(), 2U);
	EXPECT_EQ(w.calls[0], "write 1") << "the prompt must be written before the read";
	EXPECT_EQ(w.calls[1], "read 0");
	EXPECT_EQ(w.console, "First frame:");
	while (dosrt::getc(dosrt::in()) != DOSRT_EOF)
		;
	EXPECT_LE(w.calls.size(), 2U + 2000 / 512 + 2) << "stdin read a byte at a time";
}

// After the reads stop, a seek to where they stopped gives back what was
// read ahead, and the byte given back by ungetc, in the input's own bytes.
TEST(Input, GivesBackWhatItReadAhead)
{
	struct {
		const char *name;
		std::string input;
		int takes;     // characters read
		bool unget;    // the last one given back
		long position; // where the next reader starts
	} const rows[] = {
	    {"after a line", "RUN.BAT\r\nrest\r\n", 8, false, 9},
	    {"a CR LF given back", "3\r\nrest\r\n", 2, true, 1},
	    {"an LF given back", "3\nrest\n", 2, true, 1},
	    {"a digit given back", "12abc", 3, true, 2},
	    {"at Ctrl-Z",
	     "1\r\n\x1a"
	     "rest",
	     3, false, 3},
	    {"at the end", "1", 2, false, 1},
	};
	for (auto &r : rows)
		for (unsigned readmax : {1u, 2u, 512u}) {
			reset().input = r.input;
			fakedos::world().readmax = readmax;
			int c = 0;
			for (int i = 0; i < r.takes; i++)
				c = dosrt::getc(dosrt::in());
			if (r.unget)
				dosrt::ungetc(c, dosrt::in());
			EXPECT_EQ(dosrt::seek(dosrt::in(), 0, 1), 0);
			EXPECT_EQ(fakedos::world().handles[0].pos, r.position)
			    << r.name << ", reads of " << readmax;
		}
}

// The batch's write path: written in blocks of at least 512 bytes, the
// last excepted; any short or failed block, or a failing close, makes the
// close fail, so that the program's status is 255.
std::string
batch()
{
	std::string s;
	for (int n = -300; n < 300; n++)
		s += host("Vividw -g 3 -r CIRB%04d\r\n", n);
	return s + "DTA";
}

TEST(Write, WritesTheBatchInBlocks)
{
	reset();
	std::string want = batch();
	dosrt::File *f = dosrt::open("RUN.BAT", "wb");
	ASSERT_NE(f, nullptr);
	for (int n = -300; n < 300; n++) {
		put(f, "%s %s%04d\r\n", "Vividw -g 3 -r", "CIRB", n);
	}
	put(f, "DTA");
	EXPECT_EQ(dosrt::close(f), 0);
	auto &w = fakedos::world();
	EXPECT_EQ(w.files["RUN.BAT"], want);
	ASSERT_FALSE(w.writes.empty());
	for (std::size_t i = 0; i + 1 < w.writes.size(); i++)
		EXPECT_GE(w.writes[i], 512U) << "block " << i;
}

TEST(Write, EveryFaultMakesTheCloseFail)
{
	std::string want = batch();
	std::size_t blocks = 0;
	{
		reset();
		dosrt::File *f = dosrt::open("RUN.BAT", "wb");
		put(f, "%s", want.c_str());
		dosrt::close(f);
		blocks = fakedos::world().writes.size();
	}
	ASSERT_GT(blocks, 2U);
	for (int fault = 0; fault < 2; fault++)
		for (std::size_t k = 0; k < blocks; k++) {
			auto &w = reset();
			(fault == 0 ? w.shortwrite : w.failwrite) = static_cast<int>(k);
			dosrt::File *f = dosrt::open("RUN.BAT", "wb");
			put(f, "%s", want.c_str());
			EXPECT_EQ(dosrt::close(f), DOSRT_EOF)
			    << (fault == 0 ? "a short write" : "a failed write") << " at block " << k;
		}
	auto &w = reset();
	w.failclose = true;
	dosrt::File *f = dosrt::open("RUN.BAT", "wb");
	put(f, "DTA");
	EXPECT_EQ(dosrt::close(f), DOSRT_EOF) << "a failing close";
}

TEST(Write, RefusedCreateGivesNoStream)
{
	reset().refuse = true;
	EXPECT_EQ(dosrt::open("R:\\RUN.BAT", "wb"), nullptr);
	reset();
	EXPECT_EQ(dosrt::open("RUN.BAT", "x"), nullptr) << "a mode the runtime does not have";
}

} // namespace
