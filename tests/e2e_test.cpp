// End-to-end cases: each runs the program as its own process in an empty
// directory and compares the console bytes, the files it leaves there and its
// exit status with what a user of the batch file relies on, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "run.h"

namespace fs = std::filesystem;
using fwtest::Scratch;
using fwtest::Session;

namespace
{

// The whole console output of a run: the answers are never echoed, so every
// run that gets as far as the file prints exactly this.
const std::string kDialogue = "\nWelcome to Framewright, by the Framewright authors."
                              "\nPlease use this program to help your art."
                              "\nCopyright (c) 2026 the Framewright authors."
                              "\n\nPlease input your file prefix name now."
                              "\nPlease note, only four characters please."
                              "\nWhat is the bat to be called?(include the .bat)\n"
                              "\n\nNow, I need the name and command options"
                              " you want for your tracer.(ie. Vividw -g 3 -r"
                              "\nName and commands:"
                              "\nPlease type in any final processing commands now\n"
                              "(ie. DTA *.TGA /ff /r8 /s50 /obobyohed.fli)\n"
                              "Commands:"
                              "\nNow I need the begining four characters of your trace files"
                              "\n(ie. CIRB for CIRB0001.V - CIRB0002.V)"
                              "\n\nFilename:"
                              "\nNow the first and last frames in the animation you want run."
                              "\nFirst frame:"
                              "\nLast frame:"
                              "\n\n";

// What each of the six reads waits behind, in order.
const char *const kPrompts[] = {
    "(include the .bat)\n", "Name and commands:", "Commands:", "\n\nFilename:", "First frame:", "Last frame:",
};

// "/n" is a slash and an n: no line break.
const std::string kNoOpen = kDialogue + "Unable to open file./n";

const std::string kTrace = "Vividw -g 3 -r";
const std::string kFinal = "DTA *.TGA /ff /r8 /s50 /obobyohed.fli";
const std::string kTypicalBatch = "Vividw -g 3 -r CIRB0001\r\n"
                                  "Vividw -g 3 -r CIRB0002\r\n"
                                  "Vividw -g 3 -r CIRB0003\r\n"
                                  "DTA *.TGA /ff /r8 /s50 /obobyohed.fli";

// The four line answers, one line each, then the rest as given.
std::string
answers(const std::string &bat, const std::string &trace, const std::string &final, const std::string &prefix,
        const std::string &rest)
{
	return bat + "\n" + trace + "\n" + final + "\n" + prefix + "\n" + rest;
}

std::string
typical(const std::string &bat, const std::string &rest)
{
	return answers(bat, kTrace, kFinal, "CIRB", rest);
}

// Frame number as a four-place decimal with the sign among the places,
// built without printf so that it checks the program's formatting.
std::string
pad4(long n)
{
	std::string digits = std::to_string(n < 0 ? -n : n);
	std::size_t width = n < 0 ? 3 : 4;
	if (digits.size() < width)
		digits.insert(0, width - digits.size(), '0');
	return (n < 0 ? "-" : "") + digits;
}

std::string
batch(const std::string &trace, const std::string &prefix, long from, long to, const std::string &final)
{
	std::string s;
	for (long n = from; n <= to || n == from; n++)
		s += trace + " " + prefix + pad4(n) + "\r\n";
	return s + final;
}

// Over-long answers: what fits, and what the input adds beyond it.
constexpr char kTrace39[] = "Vividw -g 3 -r +a -w320 -h200 -i scenes";
constexpr char kFinal99[] =
    "DTA *.TGA /ff /r8 /s50 /obobyohed.fli & copy bobyohed.fli e:\\fli & del *.TGA & echo all frames done";
static_assert(sizeof kTrace39 - 1 == 39, "a trace that fills its field");
static_assert(sizeof kFinal99 - 1 == 99, "a final command that fills its field");

// Ways to start a run.
fwtest::How
wholerange()
{
	fwtest::How h;
	h.big = true;
	return h;
}

// Standard output to a file in the run's directory.
fwtest::How
stdoutto(const std::string &name)
{
	fwtest::How h;
	h.stdout_file = name;
	return h;
}

fwtest::How
closedinput()
{
	fwtest::How h;
	h.closed = true;
	return h;
}

// Writes past the first bytes fail, as on a full disk; in DOSBox it is a
// full disk, whose size goes in whole KiB.
constexpr std::size_t kDisk = 16384;

fwtest::How
limited(std::size_t bytes)
{
	fwtest::How h;
	h.fsize = static_cast<long long>(bytes);
	h.big = true;
	return h;
}

// Arguments after the command.
fwtest::How
withargs(std::vector<std::string> args)
{
	fwtest::How h;
	h.args = std::move(args);
	return h;
}

// A shell script run in the directory first, then the program.
fwtest::How
prepared(const std::string &script)
{
	fwtest::How h;
	h.wrap = {"sh", "-c", script + " && exec \"$@\"", "sh"};
	return h;
}

// The same in a mount namespace of the run's own, so that what the script
// mounts is gone with the run.
fwtest::How
namespaced(const std::string &script)
{
	fwtest::How h = prepared(script);
	h.wrap.insert(h.wrap.begin(), {"unshare", "-rm"});
	return h;
}

struct Case {
	const char *name;
	std::string input;
	std::string file;  // the one file the run must leave, or "" for none
	std::string bytes; // its contents
	int status;
	std::string out;        // every console byte, with \n for the console's line break
	const char *needs = ""; // what the tier must offer, space-separated; !name: what it must not
	fwtest::How how = {};
	std::string tail = {}; // console bytes after out, as they are on every platform
};

std::ostream &
operator<<(std::ostream &o, const Case &c)
{
	return o << c.name;
}

const Case kCases[] = {
    // The run the prompts themselves suggest.
    {"Typical", typical("RUN.BAT", "1\n3\n"), "RUN.BAT", kTypicalBatch, 0, kDialogue},

    // Frame ranges.
    {"SingleFrame", typical("RUN.BAT", "5\n5\n"), "RUN.BAT",
     "Vividw -g 3 -r CIRB0005\r\nDTA *.TGA /ff /r8 /s50 /obobyohed.fli", 0, kDialogue},
    {"LastBelowFirst", typical("RUN.BAT", "9\n2\n"), "RUN.BAT",
     "Vividw -g 3 -r CIRB0009\r\nDTA *.TGA /ff /r8 /s50 /obobyohed.fli", 0, kDialogue},
    {"Zeros", typical("RUN.BAT", "0\n0\n"), "RUN.BAT",
     "Vividw -g 3 -r CIRB0000\r\nDTA *.TGA /ff /r8 /s50 /obobyohed.fli", 0, kDialogue},
    {"FiveDigits", typical("RUN.BAT", "9998\n10001\n"), "RUN.BAT",
     "Vividw -g 3 -r CIRB9998\r\n"
     "Vividw -g 3 -r CIRB9999\r\n"
     "Vividw -g 3 -r CIRB10000\r\n"
     "Vividw -g 3 -r CIRB10001\r\n"
     "DTA *.TGA /ff /r8 /s50 /obobyohed.fli",
     0, kDialogue},
    {"Negative", typical("RUN.BAT", "-2\n1\n"), "RUN.BAT",
     "Vividw -g 3 -r CIRB-002\r\n"
     "Vividw -g 3 -r CIRB-001\r\n"
     "Vividw -g 3 -r CIRB0000\r\n"
     "Vividw -g 3 -r CIRB0001\r\n"
     "DTA *.TGA /ff /r8 /s50 /obobyohed.fli",
     0, kDialogue},
    {"NegativeFourAndFiveDigits", typical("RUN.BAT", "-1000\n-999\n"), "RUN.BAT",
     "Vividw -g 3 -r CIRB-1000\r\nVividw -g 3 -r CIRB-999\r\nDTA *.TGA /ff /r8 /s50 /obobyohed.fli", 0,
     kDialogue},
    {"BottomOfRange", typical("RUN.BAT", "-32768\n-32767\n"), "RUN.BAT",
     "Vividw -g 3 -r CIRB-32768\r\nVividw -g 3 -r CIRB-32767\r\nDTA *.TGA /ff /r8 /s50 /obobyohed.fli", 0,
     kDialogue},
    // The count must stop at the top of the range, not wrap past it.
    {"TopOfRange", typical("RUN.BAT", "32766\n32767\n"), "RUN.BAT",
     "Vividw -g 3 -r CIRB32766\r\nVividw -g 3 -r CIRB32767\r\nDTA *.TGA /ff /r8 /s50 /obobyohed.fli", 0,
     kDialogue},
    {"WholeRange", typical("RUN.BAT", "-32768\n32767\n"), "RUN.BAT",
     batch(kTrace, "CIRB", -32768, 32767, kFinal), 0, kDialogue, "", wholerange()},

    // Answers used as typed.
    {"ShortPrefix", answers("RUN.BAT", kTrace, kFinal, "AB", "7\n7\n"), "RUN.BAT",
     "Vividw -g 3 -r AB0007\r\nDTA *.TGA /ff /r8 /s50 /obobyohed.fli", 0, kDialogue},
    {"SpacesKept", answers("RUN.BAT", "  Vividw -g 3 -r  ", " DTA *.TGA ", " AB ", "1\n2\n"), "RUN.BAT",
     "  Vividw -g 3 -r    AB 0001\r\n  Vividw -g 3 -r    AB 0002\r\n DTA *.TGA ", 0, kDialogue},
    {"EmptyAnswers", answers("RUN.BAT", "", "", "", "1\n2\n"), "RUN.BAT", " 0001\r\n 0002\r\n", 0, kDialogue},
    {"ArgumentsIgnored", typical("RUN.BAT", "1\n3\n"), "RUN.BAT", kTypicalBatch, 0, kDialogue, "",
     withargs({"--help", "-o", "OTHER.BAT"})},
    // Emptied and rewritten, never appended to.
    {"ExistingFileReplaced", typical("RUN.BAT", "1\n3\n"), "RUN.BAT", kTypicalBatch, 0, kDialogue, "",
     prepared("printf '%01000d\\r\\n' 0 >RUN.BAT")},
    {"NoExtensionAdded", typical("RUN", "1\n1\n"), "RUN",
     "Vividw -g 3 -r CIRB0001\r\nDTA *.TGA /ff /r8 /s50 /obobyohed.fli", 0, kDialogue},
    {"PercentSignsUnchanged", answers("%d%s.bat", "%s %n %x %%", "copy %1 %%f %s%n", "%d%n", "1\n2\n"),
     "%d%s.bat", "%s %n %x %% %d%n0001\r\n%s %n %x %% %d%n0002\r\ncopy %1 %%f %s%n", 0, kDialogue},

    // Reading lines.
    {"CrLfInput", "RUN.BAT\r\nVividw -g 3 -r\r\nDTA *.TGA /ff /r8 /s50 /obobyohed.fli\r\nCIRB\r\n1\r\n3\r\n",
     "RUN.BAT", kTypicalBatch, 0, kDialogue},
    {"InputEndsInsideAnswer", "RUN.BAT\nVividw -g", "RUN.BAT", "Vividw -g 0000\r\n", 0, kDialogue},
    // Input that ends at each question in turn: what is missing stays empty or 0.
    {"InputEndsAtOnce", "", "", "", 1, kNoOpen},
    {"InputEndsBeforeTrace", "RUN.BAT\n", "RUN.BAT", " 0000\r\n", 0, kDialogue},
    {"InputEndsBeforeFinal", "RUN.BAT\nVividw -g 3 -r\n", "RUN.BAT", "Vividw -g 3 -r 0000\r\n", 0, kDialogue},
    {"InputEndsBeforePrefix", "RUN.BAT\nVividw -g 3 -r\nDTA *.TGA /ff /r8 /s50 /obobyohed.fli\n", "RUN.BAT",
     "Vividw -g 3 -r 0000\r\nDTA *.TGA /ff /r8 /s50 /obobyohed.fli", 0, kDialogue},
    {"InputEndsBeforeFirstFrame", typical("RUN.BAT", ""), "RUN.BAT",
     "Vividw -g 3 -r CIRB0000\r\nDTA *.TGA /ff /r8 /s50 /obobyohed.fli", 0, kDialogue},
    {"InputEndsBeforeLastFrame", typical("RUN.BAT", "1\n"), "RUN.BAT",
     "Vividw -g 3 -r CIRB0001\r\nDTA *.TGA /ff /r8 /s50 /obobyohed.fli", 0, kDialogue},
    {"InputClosed", "", "", "", 1, kNoOpen, "closed-stdin", closedinput()},
    // Ctrl-Z ends input where text input ends with it, and is a byte elsewhere.
    {"CtrlZIsAByte", answers("RUN.BAT", kTrace, "DTA\x1a *.TGA", "CIRB", "1\n2\n"), "RUN.BAT",
     "Vividw -g 3 -r CIRB0001\r\nVividw -g 3 -r CIRB0002\r\nDTA\x1a *.TGA", 0, kDialogue, "!ctrlz-eof"},
    {"CtrlZEndsInput", answers("RUN.BAT", kTrace, "DTA\x1a *.TGA", "CIRB", "1\n2\n"), "RUN.BAT",
     "Vividw -g 3 -r 0000\r\nDTA", 0, kDialogue, "ctrlz-eof"},
    {"OverlongAnswersCut",
     answers("ABCDEFGHIJKL" + std::string(5000, 'X') + ".BAT", std::string(kTrace39) + "-more",
             std::string(kFinal99) + " & pause", "CIRBX", "1\n2\n"),
     "ABCDEFGHIJKL", std::string(kTrace39) + " CIRB0001\r\n" + kTrace39 + " CIRB0002\r\n" + kFinal99, 0,
     kDialogue},
    {"AnswersThatJustFit", answers("ABCDEFGH.BAT", kTrace39, kFinal99, "CIRB", "1\n1\n"), "ABCDEFGH.BAT",
     std::string(kTrace39) + " CIRB0001\r\n" + kFinal99, 0, kDialogue},

    // Reading numbers.
    {"BlankLinesBeforeNumbers", typical("RUN.BAT", "\n\n \t\n  1\n\n\n3\n"), "RUN.BAT", kTypicalBatch, 0,
     kDialogue},
    {"BothNumbersOnOneLine", typical("RUN.BAT", "2 3\n"), "RUN.BAT",
     "Vividw -g 3 -r CIRB0002\r\nVividw -g 3 -r CIRB0003\r\nDTA *.TGA /ff /r8 /s50 /obobyohed.fli", 0,
     kDialogue},
    {"PlusSignsAndNoFinalNewline", typical("RUN.BAT", "+2\n+3"), "RUN.BAT",
     "Vividw -g 3 -r CIRB0002\r\nVividw -g 3 -r CIRB0003\r\nDTA *.TGA /ff /r8 /s50 /obobyohed.fli", 0,
     kDialogue},
    // The letter stays unread, so the last frame fails on it too.
    {"FirstFrameNotANumber", typical("RUN.BAT", "x\n3\n"), "RUN.BAT",
     "Vividw -g 3 -r CIRB0000\r\nDTA *.TGA /ff /r8 /s50 /obobyohed.fli", 0, kDialogue},
    {"LastFrameNotANumber", typical("RUN.BAT", "5\nabc\n"), "RUN.BAT",
     "Vividw -g 3 -r CIRB0005\r\nDTA *.TGA /ff /r8 /s50 /obobyohed.fli", 0, kDialogue},
    {"DigitsThenLetters", typical("RUN.BAT", "12abc\n14\n"), "RUN.BAT",
     "Vividw -g 3 -r CIRB0012\r\nDTA *.TGA /ff /r8 /s50 /obobyohed.fli", 0, kDialogue},
    // A sign with no digit is taken; the line end after it is not.
    {"LoneSign", typical("RUN.BAT", "-\n2\n"), "RUN.BAT",
     "Vividw -g 3 -r CIRB0000\r\n"
     "Vividw -g 3 -r CIRB0001\r\n"
     "Vividw -g 3 -r CIRB0002\r\n"
     "DTA *.TGA /ff /r8 /s50 /obobyohed.fli",
     0, kDialogue},

    // Numbers outside -32768..32767 are capped, never wrapped.
    {"CappedNotWrapped", typical("RUN.BAT", "65537\n65538\n"), "RUN.BAT",
     "Vividw -g 3 -r CIRB32767\r\nDTA *.TGA /ff /r8 /s50 /obobyohed.fli", 0, kDialogue},
    {"CappedBelow", typical("RUN.BAT", "-40000\n-32767\n"), "RUN.BAT",
     "Vividw -g 3 -r CIRB-32768\r\nVividw -g 3 -r CIRB-32767\r\nDTA *.TGA /ff /r8 /s50 /obobyohed.fli", 0,
     kDialogue},
    {"HugeDigitStrings",
     typical("RUN.BAT", "-" + std::string(400, '9') + "\n" + std::string(400, '0') + "2\n"), "RUN.BAT",
     batch(kTrace, "CIRB", -32768, 2, kFinal), 0, kDialogue},

    // Exit statuses.
    {"EmptyName", typical("", "1\n3\n"), "", "", 1, kNoOpen},
    {"MissingDirectory", typical("NODIR/R.BAT", "1\n3\n"), "", "", 1, kNoOpen},
    {"DirectoryAsName", typical(".", "1\n3\n"), "", "", 1, kNoOpen},
    {"WriteProtectedDrive", typical("R:\\RUN.BAT", "1\n3\n"), "", "", 1, kNoOpen, "write-protected"},
    // The console is done before the batch begins: as standard output's own
    // file the batch holds nothing else, and through /dev/stdout it follows
    // the whole dialogue.
    {"BatchIsStandardOutput", typical("RUN.BAT", "1\n3\n"), "RUN.BAT", kTypicalBatch, 0, "", "",
     stdoutto("RUN.BAT")},
    {"BatchToDevStdout", typical("/dev/stdout", "1\n3\n"), "", "", 0, kDialogue, "dev-stdout", fwtest::How(),
     kTypicalBatch},
    // A device takes the batch and leaves no file.
    {"NulTakesTheBatch", typical("NUL", "1\n3\n"), "", "", 0, kDialogue, "nul-device"},
    // Opens, takes the buffered lines, and fails only when they are written out.
    {"CloseFails", typical("/dev/full", "1\n3\n"), "", "", 255, kDialogue, "dev-full"},

    // Write errors show only in the status; the file keeps what reached it,
    // the 16 KiB that fit.  A batch of 17.5 KB is written in whole blocks
    // of 4 KiB up to the last, at the close, which fails.
    {"WriteFailsAtClose", typical("RUN.BAT", "1\n700\n"), "RUN.BAT",
     batch(kTrace, "CIRB", 1, 700, kFinal).substr(0, kDisk), 255, kDialogue, "fsize", limited(kDisk)},
    {"WriteFailsPartWay", typical("RUN.BAT", "-32768\n32767\n"), "RUN.BAT",
     batch(kTrace, "CIRB", -32768, 32767, kFinal).substr(0, kDisk), 255, kDialogue, "fsize", limited(kDisk)},

    // Targets that refuse even root: a read-only file system, a read-only file.
    {"ReadOnlyFileSystem", typical("RO/RUN.BAT", "1\n3\n"), "", "", 1, kNoOpen, "mount-ns",
     namespaced("mkdir RO && mount -t tmpfs -o ro,size=16k none RO")},
    {"ReadOnlyFile", typical("RO.BAT", "1\n3\n"), "RO.BAT", "old\r\n", 1, kNoOpen, "mount-ns",
     namespaced(
         "printf 'old\\r\\n' >RO.BAT && mount --bind RO.BAT RO.BAT && mount -o remount,bind,ro RO.BAT")},
};

class Batch : public testing::TestWithParam<Case>
{
};

TEST_P(Batch, WritesExactBytes)
{
	const Case &c = GetParam();
	std::string lacking = fwtest::tier.lacks(c.needs);
	if (!lacking.empty())
		GTEST_SKIP() << lacking;
	Scratch s;
	fwtest::Outcome o = s.run(c.input, c.how);

	ASSERT_TRUE(fwtest::bounded(o));
	EXPECT_EQ(o.status, c.status);
	EXPECT_TRUE(fwtest::same("console", fwtest::console(c.out) + c.tail, o.out));
	std::map<std::string, std::string> want;
	if (!c.file.empty())
		want[fwtest::ondisk(c.file)] = c.bytes;
	EXPECT_TRUE(fwtest::samefiles(want, s.files()));
}

INSTANTIATE_TEST_SUITE_P(Cases, Batch, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

// The transcript up to and including the prompt of read i.
std::string
upto(int i)
{
	std::size_t at = 0;
	for (int k = 0; k <= i; k++)
		at = kDialogue.find(kPrompts[k], at) + std::string(kPrompts[k]).size();
	return kDialogue.substr(0, at);
}

// A user at the keyboard: each answer typed only once its prompt shows.
TEST(Console, EachPromptShowsBeforeItsAnswer)
{
	NEEDS("pipes");
	Scratch s;
	Session p(s.work());
	const char *const typed[] = {
	    "RUN.BAT\n", "Vividw -g 3 -r\n", "DTA *.TGA /ff /r8 /s50 /obobyohed.fli\n", "CIRB\n", "1\n",
	    "3\n"};
	for (int i = 0; i < 6; i++) {
		ASSERT_TRUE(p.await(fwtest::console(kPrompts[i])))
		    << "prompt " << i << " did not arrive; got: " << p.out();
		EXPECT_EQ(p.out(), fwtest::console(upto(i)));
		if (i == 5) {
			EXPECT_FALSE(fs::exists(s.work() / "RUN.BAT")) << "file made before the last answer";
		}
		p.send(typed[i]);
	}
	fwtest::Outcome o = p.finish();
	ASSERT_TRUE(fwtest::bounded(o));
	EXPECT_EQ(o.status, 0);
	EXPECT_TRUE(fwtest::same("console", fwtest::console(kDialogue), o.out));
	EXPECT_TRUE(fwtest::samefiles({{"RUN.BAT", kTypicalBatch}}, s.files()));
}

// A blank line does not answer a number question; a second number on the
// line answers the next one without waiting for more input.
TEST(Console, NumberReadsWaitForADigitButNotForALine)
{
	NEEDS("pipes");
	Scratch s;
	Session p(s.work());
	p.send(typical("RUN.BAT", ""));
	ASSERT_TRUE(p.await(fwtest::console(kPrompts[4]))) << p.out();
	p.send("\n\n");
	EXPECT_FALSE(p.await(fwtest::console(kPrompts[5]), 300))
	    << "a blank line ended the wait for the first frame";
	p.send("  2 3\n");
	ASSERT_TRUE(p.await(fwtest::console(kDialogue))) << p.out();
	fwtest::Outcome o = p.finish();
	ASSERT_TRUE(fwtest::bounded(o));
	EXPECT_EQ(o.status, 0);
	EXPECT_TRUE(fwtest::samefiles({{"RUN.BAT", "Vividw -g 3 -r CIRB0002\r\nVividw -g 3 -r CIRB0003\r\n"
	                                           "DTA *.TGA /ff /r8 /s50 /obobyohed.fli"}},
	                              s.files()));
}

// What follows the last answer stays on a seekable input for the next
// reader, in the platform's own text: CR LF where the console has it.
TEST(Console, LeftoverInputStaysInPlace)
{
	NEEDS("shared-stdin");
	Scratch s;
	std::vector<std::string> cmd = fwtest::tier.rest;
	for (auto &w : fwtest::tier.command())
		cmd.push_back(w);
	fwtest::Outcome o =
	    s.exec(cmd, fwtest::console(typical("RUN.BAT", "1\n3\nthe rest\nof the input\n")));
	ASSERT_TRUE(fwtest::bounded(o));
	EXPECT_EQ(o.status, 0);
	EXPECT_TRUE(
	    fwtest::same("what the next reader got", fwtest::console("\nthe rest\nof the input\n"), o.out));
}

// A reader that goes before the last answer costs the console, not the
// batch: the batch is written and the status says so.
TEST(Console, ReaderGoneBeforeTheEnd)
{
	NEEDS("pipes");
	Scratch s;
	Session p(s.work());
	p.send(typical("RUN.BAT", "1\n"));
	ASSERT_TRUE(p.await(fwtest::console(kPrompts[5]))) << p.out();
	p.hangup();
	p.send("3\n");
	fwtest::Outcome o = p.finish();
	ASSERT_TRUE(fwtest::bounded(o));
	EXPECT_EQ(o.status, 0);
	EXPECT_TRUE(fwtest::samefiles({{"RUN.BAT", kTypicalBatch}}, s.files()));
}

// DOS runs one program after another in the same memory.  These cases run
// several in one DOSBox session, from a batch in the run's directory, C:.
// The batch's own lines say how each run ended, since IF ERRORLEVEL is all
// a DOS batch has.
void
dossession(const Scratch &s, const std::string &lines)
{
	fs::copy_file(fwtest::tier.program, s.work() / "FRAMEWRI.COM");
	fs::copy_file(fwtest::tier.standin("LAUNCH"), s.work() / "LAUNCH.COM");
	std::string bat;
	for (char c : lines)
		bat += c == '\n' ? std::string("\r\n") : std::string(1, c);
	std::ofstream(s.work() / "T.BAT", std::ios::binary) << bat;
	std::vector<std::string> cmd = fwtest::tier.wrap;
	cmd.insert(cmd.end(), {"--shell", "CALL T.BAT"});
	ASSERT_TRUE(fwtest::bounded(s.exec(cmd, "")));
}

std::string
dosfile(const Scratch &s, const std::string &name)
{
	fs::path p = s.work() / name;
	return fs::exists(p) ? fwtest::readfile(p) : "(no " + name + ")";
}

// What one run leaves in memory, the next must not see: its BSS is zeroed
// anew.  The second run's input is empty, so its name is too.
TEST(DosSession, NothingOfARunReachesTheNext)
{
	NEEDS("dos-session");
	Scratch s;
	std::ofstream(s.work() / "FULL.TXT", std::ios::binary)
	    << fwtest::console(typical("RUN.BAT", "1\n3\n"));
	std::ofstream(s.work() / "EMPTY.TXT", std::ios::binary) << "";
	dossession(s, "FRAMEWRI.COM <FULL.TXT >FIRST.TXT\n"
	              "FRAMEWRI.COM <EMPTY.TXT >SECOND.TXT\n");
	EXPECT_TRUE(
	    fwtest::same("the first run's console", fwtest::console(kDialogue), dosfile(s, "FIRST.TXT")));
	EXPECT_TRUE(
	    fwtest::same("the second run's console", fwtest::console(kNoOpen), dosfile(s, "SECOND.TXT")));
	EXPECT_TRUE(fwtest::same("RUN.BAT", kTypicalBatch, dosfile(s, "RUN.BAT")));
}

// Given less memory than it needs, the program says so and ends with DOS's
// status for it, 8, having written nothing, not even past its memory
// block: DOS's memory, as MEM shows it, is the same after every run.
TEST(DosSession, TooLittleMemoryIsStatusEight)
{
	NEEDS("dos-session");
	Scratch s;
	const int kib[] = {8, 10, 12, 13, 14, 15, 16, 20, 32, 48, 64, 80};
	std::string lines = "MEM >M0.TXT\n";
	for (int k : kib) {
		std::string n = std::to_string(k);
		std::ofstream(s.work() / ("IN" + n + ".TXT"), std::ios::binary)
		    << fwtest::console(typical("B" + n + ".BAT", "1\n3\n"));
		lines += "LAUNCH -m " + n + " FRAMEWRI.COM <IN" + n + ".TXT >OUT" + n + ".TXT\n";
		// A redirection is opened even where its IF fails, so each
		// outcome has a label of its own.
		lines += "IF ERRORLEVEL 9 GOTO X" + n + "\nIF ERRORLEVEL 8 GOTO E" + n +
		         "\nIF ERRORLEVEL 1 GOTO X" + n + "\nECHO 0 >S" + n + ".TXT\nGOTO M" + n + "\n:E" +
		         n + "\nECHO 8 >S" + n + ".TXT\nGOTO M" + n + "\n:X" + n + "\nECHO other >S" + n +
		         ".TXT\n:M" + n + "\nMEM >M" + n + ".TXT\n";
	}
	dossession(s, lines);
	std::string mem = dosfile(s, "M0.TXT");
	int most8 = 0, least0 = 1000;
	for (int k : kib) {
		SCOPED_TRACE(std::to_string(k) + " KiB free");
		std::string n = std::to_string(k);
		std::string status = dosfile(s, "S" + n + ".TXT").substr(0, 1);
		std::string out = dosfile(s, "OUT" + n + ".TXT");
		if (status == "8") {
			most8 = std::max(most8, k);
			EXPECT_TRUE(fwtest::same("console", "Not enough memory\r\n", out));
			EXPECT_FALSE(fs::exists(s.work() / ("B" + n + ".BAT")))
			    << "a batch written in too little memory";
		} else {
			ASSERT_EQ(status, "0")
			    << "the status was neither 0 nor 8; console: " << fwtest::visible(out);
			least0 = std::min(least0, k);
			EXPECT_TRUE(fwtest::same("console", fwtest::console(kDialogue), out));
			EXPECT_TRUE(
			    fwtest::same("B" + n + ".BAT", kTypicalBatch, dosfile(s, "B" + n + ".BAT")));
		}
		EXPECT_TRUE(fwtest::same("MEM after the run", mem, dosfile(s, "M" + n + ".TXT")));
	}
	EXPECT_GT(most8, 0) << "no run had too little memory: the sizes prove nothing";
	EXPECT_LT(least0, 1000) << "no run had enough memory";
	EXPECT_LT(most8, least0) << "more memory gave status 8 where less gave 0";
}

} // namespace
