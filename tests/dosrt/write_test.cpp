// The write path and a file's life over a stand-in DOS that cuts writes
// short, loses or fails them: every path at every buffer's edge, the
// batch in blocks, each fault final and reported by the close, and the
// one file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../platform/dos/rt.h"
#include "bytes.h"
#include "fakesys.h"

namespace
{

using fakedos::host;
using fakedos::Printed;
using fakedos::reset;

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
		     // A format without its arguments, on purpose: the runtime
		     // writes what it lacks as it stands.
		     const char *lacking = "%x%s";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
		     return dosrt::fprintf(f, lacking);
#pragma GCC diagnostic pop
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

// The batch's write path: written in whole buffers of whole sectors, the
// last excepted, since DOS reads a sector in before it writes part of
// one; any short or failed block, or a failing close, makes the close
// fail, so that the program's status is 255.

// A batch of frame lines from first up to last, as the host prints them.
std::string
frames(int first, int last)
{
	std::string s;
	for (int n = first; n < last; n++)
		s += host("Vividw -g 3 -r CIRB%04d\r\n", n).bytes;
	return s + "DTA";
}

std::string
sixhundred()
{
	return frames(-300, 300);
}

// Whatever memory the block gives the buffer, from the least to more than
// it takes, every write but the last is the same whole number of sectors,
// at most the buffer; and the batch is the same.
TEST(Write, WritesTheBatchInWholeBuffers)
{
	const std::string want = frames(-1500, 1500);
	for (unsigned memory :
	     {dosrt::kFileBuf, dosrt::kFileBuf + 1000, dosrt::kFileMost - 1, dosrt::kFileMost, 60000U}) {
		SCOPED_TRACE("a block of " + std::to_string(memory) + " bytes");
		auto &w = reset();
		w.memory = memory;
		dosrt::File *f = dosrt::open("RUN.BAT", "wb");
		ASSERT_NE(f, nullptr);
		for (int n = -1500; n < 1500; n++)
			dosrt::fprintf(f, "%s %s%04d\r\n", "Vividw -g 3 -r", "CIRB", n);
		dosrt::fprintf(f, "DTA");
		EXPECT_EQ(dosrt::close(f), 0);
		EXPECT_TRUE(fwtest::same("RUN.BAT", want, w.files["RUN.BAT"]));
		ASSERT_GT(w.writes.size(), 2U);
		const unsigned block = w.writes.front();
		EXPECT_EQ(block % dosrt::kSector, 0U) << block;
		EXPECT_LE(block, memory < dosrt::kFileMost ? memory : dosrt::kFileMost);
		EXPECT_GT(block + dosrt::kSpill + dosrt::kSector,
		          memory < dosrt::kFileMost ? memory : dosrt::kFileMost)
		    << "a buffer left unused";
		for (std::size_t i = 0; i + 1 < w.writes.size(); i++)
			EXPECT_EQ(w.writes[i], block) << "write " << i;
	}
}

TEST(Write, EveryFaultMakesTheCloseFail)
{
	std::string want = sixhundred();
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

// A full disk keeps every byte that fits, whether DOS takes what fits of
// a write or, as MS-DOS, nothing of one that does not fit whole; the
// close says the batch is cut, and nothing goes to DOS after a byte that
// did not fit.
TEST(Write, AFullDiskKeepsWhatFits)
{
	std::string want = sixhundred(), lf;
	for (char c : want)
		if (c != '\r')
			lf += c;
	for (const char *mode : {"wb", "w"})
		for (bool whole : {false, true})
			for (long disk : {0L, 1L, 127L, 128L, 129L, 4095L, 4096L, 4097L, 10000L}) {
				SCOPED_TRACE(std::string(whole ? "whole writes" : "partial writes") +
				             ", disk " + std::to_string(disk) + ", mode " + mode);
				auto &w = reset();
				w.disk = disk;
				w.whole = whole;
				dosrt::File *f = dosrt::open("RUN.BAT", mode);
				dosrt::fprintf(f, "%s", (mode[1] == 'b' ? want : lf).c_str());
				EXPECT_EQ(dosrt::close(f), DOSRT_EOF);
				std::string kept = w.files["RUN.BAT"];
				EXPECT_TRUE(fwtest::same(
				    "RUN.BAT", want.substr(0, static_cast<std::size_t>(disk)), kept));
				// A block at a time to the full one, then its halves down to a
				// byte, each taken or not.
				EXPECT_LE(w.writes.size(), static_cast<std::size_t>(disk) / 128 + 26)
				    << "writes";
			}
}

// After the first short or failed write, nothing more of the file goes to
// DOS, from a binary or a text stream, and a flush says so, as the close
// does.
TEST(Write, AFaultIsFinal)
{
	std::string want = sixhundred();
	for (const char *mode : {"wb", "w"})
		for (bool failed : {false, true})
			for (int k : {0, 1, 3}) {
				SCOPED_TRACE(std::string(failed ? "a failed" : "a short") +
				             " write at block " + std::to_string(k) + ", mode " + mode);
				auto &w = reset();
				(failed ? w.failwrite : w.shortwrite) = k;
				dosrt::File *f = dosrt::open("RUN.BAT", mode);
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

// Standard output redirected to the batch's own file, with > or >>: the
// batch goes through standard output's open file, from its start, and is
// all the file holds; to another file, the batch is a file of its own.
TEST(Write, TheBatchAsStandardOutputsOwnFile)
{
	for (const char *output : {"RUN.BAT", "LOG.TXT"})
		for (bool append : {false, true}) {
			SCOPED_TRACE(std::string(append ? ">> " : "> ") + output);
			auto &w = reset();
			w.files[output] = append ? "before\r\n" : "";
			w.handles[1] = {output, &w.files[output], static_cast<long>(w.files[output].size())};
			dosrt::fprintf(dosrt::out(), "Last frame:\n\n");
			EXPECT_EQ(dosrt::flush(dosrt::out()), 0);
			dosrt::File *f = dosrt::open("RUN.BAT", "wb");
			ASSERT_NE(f, nullptr);
			dosrt::fprintf(f, "%s", "Vividw CIRB0001\r\nDTA");
			EXPECT_EQ(dosrt::close(f), 0);
			EXPECT_EQ(w.files["RUN.BAT"], "Vividw CIRB0001\r\nDTA");
			bool own = std::string(output) == "RUN.BAT";
			EXPECT_EQ(w.created,
			          own ? std::vector<std::string>{} : std::vector<std::string>{"RUN.BAT"})
			    << "the batch made afresh while standard output is open on it";
			if (!own) {
				EXPECT_EQ(w.files[output],
				          std::string(append ? "before\r\n" : "") + "Last frame:\r\n\r\n");
			}
			EXPECT_EQ(w.handles.size(), 2U) << "a handle left open";
			// An open that is not for writing is no batch: it never takes
			// standard output's file, which stays as it is.
			std::string before = w.files[output];
			EXPECT_EQ(dosrt::open(output, "r"), nullptr);
			EXPECT_EQ(w.files[output], before);
		}
}

TEST(Write, RefusedCreateGivesNoStream)
{
	reset().refuse = true;
	EXPECT_EQ(dosrt::open("R:\\RUN.BAT", "wb"), nullptr);
	reset();
	EXPECT_EQ(dosrt::open("RUN.BAT", "x"), nullptr) << "a mode the runtime does not have";
	// A name DOS cannot hold: blank, or with a leading space.
	auto &w = reset();
	for (const char *name : {" RUN.BAT", " ", "   "})
		EXPECT_EQ(dosrt::open(name, "wb"), nullptr) << '"' << name << '"';
	EXPECT_TRUE(w.created.empty()) << "asked DOS for " << w.created.front();
}

} // namespace
