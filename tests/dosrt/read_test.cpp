// The read path over a stand-in DOS that cuts reads short, fails them
// and gives more after an end: DOS text decoded at every block size,
// prompts shown first, read-ahead given back by a seek, and NUL.
#include <gtest/gtest.h>

#include <string>

#include "../../platform/dos/rt.h"
#include "bytes.h"
#include "fakesys.h"

namespace
{

using fakedos::reset;

// Standard input is read a block at a time.
constexpr unsigned kBlock = dosrt::kInBuf;

std::string
x(std::size_t n)
{
	return std::string(n, 'x');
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
		// Nothing of a failed read is given back as read ahead.
		EXPECT_EQ(dosrt::seek(dosrt::in(), 0, 1), 0);
		EXPECT_EQ(w.handles[0].pos, 4L * fails) << "read " << fails << " fails";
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
	// A file's word holds its drive in its low bits: E: is 4, NUL's bit.
	for (int info : {fakedos::kConsole, 4}) {
		reset(info).input = "a";
		EXPECT_EQ(dosrt::getc(dosrt::in()), 'a') << "device word " << info << " taken for NUL";
	}
}

} // namespace
