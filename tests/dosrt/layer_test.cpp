// The DOS runtime tested on the host, over a stand-in for the DOS calls
// that can cut reads short and make writes and closes fail: the formatter
// against the host's snprintf, the input decoding at every block size, the
// giving back of read-ahead input, and the write path's faults.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "../../platform/dos/rt.h"
#include "bytes.h"
#include "fakesys.h"

// The formats come from tables and from the fuzzer's bytes: the point is
// to hand the runtime and the host the same format, whatever it is.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

namespace
{

using fakedos::formatted;
using fakedos::reset;

// What the host's printf makes of a format: the bytes and the count.
struct Printed {
	std::string bytes;
	int count;
	bool operator==(const Printed &o) const { return bytes == o.bytes && count == o.count; }
};

std::ostream &
operator<<(std::ostream &o, const Printed &p)
{
	return o << '"' << p.bytes << "\" (" << p.count << ")";
}

Printed
host(const char *fmt, ...)
{
	static char buf[8192];
	std::va_list ap;
	va_start(ap, fmt);
	int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
	va_end(ap);
	return {buf, n};
}

// The same through the runtime, into a binary file.
template <typename... Args>
Printed
dos(const char *fmt, Args... args)
{
	int n = -1;
	std::string bytes = formatted(&n, fmt, args...);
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

// Standard input is read a block at a time.
constexpr unsigned kBlock = dosrt::kInBuf;

std::string
x(std::size_t n)
{
	return std::string(n, 'x');
}

// Every write path of the streams at every buffer's edge: bytes that fill
// the buffer to one short of its edge, to it and one past it, then a piece
// through one path.  What reaches DOS must be what printf writes, in the
// stream's text or binary form, and the count the one it returns.
TEST(Streams, EveryWritePathAtEveryBufferEdge)
{
	const std::string big(dosrt::kFileBuf + dosrt::kFileBuf / 4, 'b');
	struct Piece {
		const char *what;
		Printed want;
		int (*write)(dosrt::File *, const std::string &big);
	} const pieces[] = {
	    {"literal text", host("abc"),
	     [](dosrt::File *f, const std::string &) { return dosrt::fprintf(f, "abc"); }},
	    {"%s", host("%s", "abcdef"),
	     [](dosrt::File *f, const std::string &) { return dosrt::fprintf(f, "%s", "abcdef"); }},
	    {"a %s past a whole buffer", host("%s", big.c_str()),
	     [](dosrt::File *f, const std::string &b) { return dosrt::fprintf(f, "%s", b.c_str()); }},
	    {"spaces before", host("%5d", 42),
	     [](dosrt::File *f, const std::string &) { return dosrt::fprintf(f, "%5d", 42); }},
	    {"zeros after the sign", host("%05d", -42),
	     [](dosrt::File *f, const std::string &) { return dosrt::fprintf(f, "%05d", -42); }},
	    {"spaces after", host("%-5d|", 42),
	     [](dosrt::File *f, const std::string &) { return dosrt::fprintf(f, "%-5d|", 42); }},
	    {"padding past a whole buffer", host("%300s|%-300d", "x", 7),
	     [](dosrt::File *f, const std::string &) { return dosrt::fprintf(f, "%300s|%-300d", "x", 7); }},
	    {"%%", host("%%"), [](dosrt::File *f, const std::string &) { return dosrt::fprintf(f, "%%"); }},
	    {"line breaks", host("a\nb\n"),
	     [](dosrt::File *f, const std::string &) { return dosrt::fprintf(f, "a\nb\n"); }},
	    {"a line break in %s", host("%s", "\n\n"),
	     [](dosrt::File *f, const std::string &) { return dosrt::fprintf(f, "%s", "\n\n"); }},
	    {"the rest as it stands", Printed{"%x%s", 4},
	     [](dosrt::File *f, const std::string &) {
		     const char *lacking = "%x%s"; // a format without its arguments, on purpose
		     return dosrt::fprintf(f, lacking);
	     }},
	};
	struct Stream {
		const char *what;
		unsigned size; // of its buffer
		bool text;
		const char *mode; // of the file, or nullptr for the console
	} const streams[] = {
	    {"the console", dosrt::kOutBuf, true, nullptr},
	    {"a binary file", dosrt::kFileBuf, false, "wb"},
	    {"a text file", dosrt::kFileBuf, true, "w"},
	};
	for (auto &st : streams)
		for (unsigned fill : {st.size - 1, st.size, st.size + 1, 2 * st.size - 1, 2 * st.size})
			for (auto &p : pieces) {
				auto &w = reset();
				dosrt::File *f = st.mode ? dosrt::open("F", st.mode) : dosrt::out();
				ASSERT_NE(f, nullptr);
				std::string before(fill, 'x');
				EXPECT_EQ(dosrt::fprintf(f, "%s", before.c_str()), static_cast<int>(fill));
				int count = p.write(f, big);
				EXPECT_EQ(st.mode ? dosrt::close(f) : dosrt::flush(f), 0);
				std::string want =
				    before + (st.text ? fwtest::crlf(p.want.bytes) : p.want.bytes);
				EXPECT_TRUE(fwtest::same(st.what, want, st.mode ? w.files["F"] : w.console))
				    << p.what << " into " << st.what << " after " << fill << " bytes";
				EXPECT_EQ(count, p.want.count)
				    << p.what << " into " << st.what << " after " << fill << " bytes";
			}
}

// Reads stdin to its end, a character at a time.
std::string
readall(const std::string &input, unsigned readmax)
{
	reset().input = input;
	fakedos::world().readmax = readmax;
	// A device may give more after a read of nothing; the end stays.
	fakedos::world().after = "more";
	std::string got;
	for (int c; (c = dosrt::getc(dosrt::in())) != DOSRT_EOF;)
		got += static_cast<char>(c);
	EXPECT_EQ(dosrt::getc(dosrt::in()), DOSRT_EOF) << "the end of input must last";
	return got;
}

TEST(Input, DecodesDosTextAtEveryBlockSize)
{
	const std::string longline = x(3 * kBlock) + "\r\n";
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
	    {"a line longer than a block", longline + "next\r\n", x(3 * kBlock) + "\nnext\n"},
	    // CR LF before, across and after a block's edge.
	    {"CR LF ending a block", x(kBlock - 2) + "\r\nnext", x(kBlock - 2) + "\nnext"},
	    {"CR LF across a block's edge", x(kBlock - 1) + "\r\nnext", x(kBlock - 1) + "\nnext"},
	    {"CR LF starting a block", x(kBlock) + "\r\nnext", x(kBlock) + "\nnext"},
	    {"a lone CR at a block's end", x(kBlock - 1) + "\rnext", x(kBlock - 1) + "\rnext"},
	    {"Ctrl-Z at a block's edge", x(kBlock - 1) + "\x1a" + "after", x(kBlock - 1)},
	    {"Ctrl-Z starting a block", x(kBlock) + "\x1a" + "after", x(kBlock)},
	    {"no line end at the end", "3", "3"},
	    {"empty", "", ""},
	};
	for (auto &r : rows)
		for (unsigned readmax : {1u, 2u, 3u, kBlock - 1, kBlock, 8 * kBlock})
			EXPECT_EQ(readall(r.input, readmax), r.want) << r.name << ", reads of " << readmax;
}

TEST(Input, ReadsInBlocksAndShowsPendingOutputFirst)
{
	reset().input = x(4 * kBlock);
	dosrt::fprintf(dosrt::out(), "First frame:");
	dosrt::getc(dosrt::in());
	auto &w = fakedos::world();
	ASSERT_GE(w.calls.size(), 2U);
	EXPECT_EQ(w.calls[0], "write 1") << "the prompt must be written before the read";
	EXPECT_EQ(w.calls[1], "read 0");
	EXPECT_EQ(w.console, "First frame:");
	while (dosrt::getc(dosrt::in()) != DOSRT_EOF)
		;
	EXPECT_LE(w.calls.size(), 2U + 4 + 2) << "stdin read a byte at a time";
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
		int next;      // what a getc after the seek gives: nothing given back twice
	} const rows[] = {
	    {"after a line", "RUN.BAT\r\nrest\r\n", 8, false, 9, 'r'},
	    {"a CR LF given back", "3\r\nrest\r\n", 2, true, 1, '\n'},
	    {"an LF given back", "3\nrest\n", 2, true, 1, '\n'},
	    {"a digit given back", "12abc", 3, true, 2, 'a'},
	    {"at Ctrl-Z",
	     "1\r\n\x1a"
	     "rest",
	     3, false, 3, DOSRT_EOF},
	    {"at the end", "1", 2, false, 1, DOSRT_EOF},
	    {"a CR LF given back across a block's edge", x(kBlock - 2) + "3\r\nrest", kBlock, true,
	     kBlock - 1, '\n'},
	    {"after a line across a block's edge", x(kBlock - 1) + "\r\nrest", kBlock, false, kBlock + 1,
	     'r'},
	};
	for (auto &r : rows)
		for (unsigned readmax : {1u, 2u, kBlock}) {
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
			EXPECT_EQ(dosrt::getc(dosrt::in()), r.next) << r.name << ", reads of " << readmax;
		}
}

// One byte can be given back, not two; a seek forgets it and the end,
// and a seek that fails keeps what was read ahead.  Only a seek from
// where the reads stand gives the read-ahead back: from the start or the
// end, the offset is DOS's own.
TEST(Input, OneByteGivenBackAndSeeksThatStartAfresh)
{
	reset().input = "abc";
	EXPECT_EQ(dosrt::getc(dosrt::in()), 'a');
	EXPECT_EQ(dosrt::ungetc('a', dosrt::in()), 'a');
	EXPECT_EQ(dosrt::ungetc('z', dosrt::in()), DOSRT_EOF) << "a second byte given back";
	EXPECT_EQ(dosrt::getc(dosrt::in()), 'a');
	EXPECT_EQ(dosrt::getc(dosrt::in()), 'b');
	EXPECT_EQ(dosrt::ungetc(DOSRT_EOF, dosrt::in()), DOSRT_EOF);

	for (int whence : {0, 2}) {
		SCOPED_TRACE(whence == 0 ? "from the start" : "from the end");
		auto &w = reset();
		w.input = "0123456789";
		w.readmax = 4;
		EXPECT_EQ(dosrt::getc(dosrt::in()), '0');
		EXPECT_EQ(dosrt::ungetc('0', dosrt::in()), '0');
		EXPECT_EQ(dosrt::seek(dosrt::in(), whence == 0 ? 3 : -7, whence), 0);
		EXPECT_EQ(w.handles[0].pos, 3);
		EXPECT_EQ(dosrt::getc(dosrt::in()), '3') << "the byte given back outlived the seek";
		while (dosrt::getc(dosrt::in()) != DOSRT_EOF)
			;
		EXPECT_EQ(dosrt::seek(dosrt::in(), 0, 0), 0);
		EXPECT_EQ(dosrt::getc(dosrt::in()), '0') << "the end outlived the seek";
	}

	auto &w = reset();
	w.input = "abc\r\ndef";
	EXPECT_EQ(dosrt::getc(dosrt::in()), 'a');
	w.failseek = true;
	EXPECT_EQ(dosrt::seek(dosrt::in(), 0, 1), -1);
	EXPECT_EQ(dosrt::getc(dosrt::in()), 'b') << "a failed seek lost what was read ahead";
}

// A read that DOS fails ends the input, as its end does, for good.
TEST(Input, AFailedReadIsTheEnd)
{
	for (int fails : {0, 1, 2}) {
		auto &w = reset();
		w.input = "RUN.BAT\r\nVividw\r\n";
		w.readmax = 4;
		w.failread = fails;
		std::string got;
		for (int c; (c = dosrt::getc(dosrt::in())) != DOSRT_EOF;)
			got += static_cast<char>(c);
		EXPECT_EQ(got, std::string("RUN.BAT\r\n").substr(0, 4 * static_cast<unsigned>(fails)))
		    << "read " << fails << " fails";
		EXPECT_EQ(dosrt::getc(dosrt::in()), DOSRT_EOF) << "read " << fails << " fails";
	}
}

// Standard input on NUL is at its end at once, and nothing reads it:
// DOSBox's NUL would give zeros for ever.
TEST(Input, NulIsTheEndAtOnce)
{
	auto &w = reset(fakedos::kNulDevice);
	EXPECT_EQ(dosrt::getc(dosrt::in()), DOSRT_EOF);
	EXPECT_EQ(dosrt::getc(dosrt::in()), DOSRT_EOF);
	EXPECT_TRUE(w.calls.empty()) << "NUL was read";
	reset(fakedos::kConsole).input = "a";
	EXPECT_EQ(dosrt::getc(dosrt::in()), 'a') << "a console that is not NUL";
}

// The batch's write path: written in blocks of at least 512 bytes, the
// last excepted; any short or failed block, or a failing close, makes the
// close fail, so that the program's status is 255.
std::string
batch()
{
	std::string s;
	for (int n = -300; n < 300; n++)
		s += host("Vividw -g 3 -r CIRB%04d\r\n", n).bytes;
	return s + "DTA";
}

TEST(Write, WritesTheBatchInBlocks)
{
	reset();
	std::string want = batch();
	dosrt::File *f = dosrt::open("RUN.BAT", "wb");
	ASSERT_NE(f, nullptr);
	for (int n = -300; n < 300; n++) {
		dosrt::fprintf(f, "%s %s%04d\r\n", "Vividw -g 3 -r", "CIRB", n);
	}
	dosrt::fprintf(f, "DTA");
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
		dosrt::fprintf(f, "%s", want.c_str());
		dosrt::close(f);
		blocks = fakedos::world().writes.size();
	}
	ASSERT_GT(blocks, 2U);
	const char *const faults[] = {"a short write", "a failed write", "a write lost after DOS took it"};
	for (int fault = 0; fault < 3; fault++)
		for (std::size_t k = 0; k < blocks; k++) {
			auto &w = reset();
			(fault == 0   ? w.shortwrite
			 : fault == 1 ? w.failwrite
			              : w.lostwrite) = static_cast<int>(k);
			dosrt::File *f = dosrt::open("RUN.BAT", "wb");
			dosrt::fprintf(f, "%s", want.c_str());
			EXPECT_EQ(dosrt::close(f), DOSRT_EOF) << faults[fault] << " at block " << k;
		}
	auto &w = reset();
	w.failclose = true;
	dosrt::File *f = dosrt::open("RUN.BAT", "wb");
	dosrt::fprintf(f, "DTA");
	EXPECT_EQ(dosrt::close(f), DOSRT_EOF) << "a failing close";
}

// After the first short or failed write, nothing more of the file goes to
// DOS, and a flush says so, as the close does.
TEST(Write, AFaultIsFinal)
{
	std::string want = batch();
	for (bool failed : {false, true})
		for (int k : {0, 1, 3}) {
			SCOPED_TRACE(std::string(failed ? "a failed" : "a short") + " write at block " +
			             std::to_string(k));
			auto &w = reset();
			(failed ? w.failwrite : w.shortwrite) = k;
			dosrt::File *f = dosrt::open("RUN.BAT", "wb");
			dosrt::fprintf(f, "%s", want.c_str());
			EXPECT_EQ(dosrt::flush(f), DOSRT_EOF);
			dosrt::fprintf(f, "%s", want.c_str());
			EXPECT_EQ(dosrt::close(f), DOSRT_EOF);
			EXPECT_EQ(w.writes.size(), static_cast<std::size_t>(k + 1))
			    << "blocks after the fault";
		}
}

// The one file can be opened again once it is closed, not while it is
// open; and the end closes it, with what it held written.
TEST(Write, TheOneFile)
{
	auto &w = reset();
	dosrt::File *f = dosrt::open("A.BAT", "wb");
	ASSERT_NE(f, nullptr);
	EXPECT_EQ(dosrt::open("B.BAT", "wb"), nullptr) << "a second file while one is open";
	EXPECT_EQ(dosrt::close(f), 0);
	f = dosrt::open("B.BAT", "w");
	ASSERT_NE(f, nullptr) << "the closed file blocks the next";
	dosrt::fprintf(f, "DTA\n");
	dosrt::finish();
	EXPECT_EQ(w.files["B.BAT"], "DTA\r\n");
	EXPECT_EQ(w.handles.size(), 2U) << "the file left open is still open after the end";
}

TEST(Write, RefusedCreateGivesNoStream)
{
	reset().refuse = true;
	EXPECT_EQ(dosrt::open("R:\\RUN.BAT", "wb"), nullptr);
	reset();
	EXPECT_EQ(dosrt::open("RUN.BAT", "x"), nullptr) << "a mode the runtime does not have";
}

} // namespace
