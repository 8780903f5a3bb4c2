// The table of cases: each runs the program as its own process in an empty
// directory and compares the console bytes, the files it leaves there and its
// exit status with what a user of the batch file relies on, byte for byte.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "bytes.h"
#include "dialogue.h"
#include "scratch.h"
#include "tier.h"

using fwtest::answers;
using fwtest::batch;
using fwtest::How;
using fwtest::kDialogue;
using fwtest::kFinal;
using fwtest::kNoOpen;
using fwtest::kTrace;
using fwtest::kTypicalBatch;
using fwtest::Scratch;
using fwtest::typical;
using fwtest::wholebatch;

namespace
{

// Over-long answers: what fits, and what the input adds beyond it.
constexpr char kTrace39[] = "Vividw -g 3 -r +a -w320 -h200 -i scenes";
constexpr char kFinal99[] =
    "DTA *.TGA /ff /r8 /s50 /obobyohed.fli & copy bobyohed.fli e:\\fli & del *.TGA & echo all frames done";
static_assert(sizeof kTrace39 - 1 == 39, "a trace that fills its field");
static_assert(sizeof kFinal99 - 1 == 99, "a final command that fills its field");

// Writes past the first bytes fail, as on a full disk; in DOSBox it is a
// full disk, whose size goes in whole KiB.
constexpr long long kDisk = 16384;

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
    {"SingleFrame", typical("RUN.BAT", "5\n5\n"), "RUN.BAT", batch(kTrace, "CIRB", 5, 5, kFinal), 0,
     kDialogue},
    {"LastBelowFirst", typical("RUN.BAT", "9\n2\n"), "RUN.BAT", batch(kTrace, "CIRB", 9, 9, kFinal), 0,
     kDialogue},
    {"Zeros", typical("RUN.BAT", "0\n0\n"), "RUN.BAT", batch(kTrace, "CIRB", 0, 0, kFinal), 0, kDialogue},
    {"FiveDigits", typical("RUN.BAT", "9998\n10001\n"), "RUN.BAT", batch(kTrace, "CIRB", 9998, 10001, kFinal),
     0, kDialogue},
    {"Negative", typical("RUN.BAT", "-2\n1\n"), "RUN.BAT", batch(kTrace, "CIRB", -2, 1, kFinal), 0,
     kDialogue},
    {"NegativeFourAndFiveDigits", typical("RUN.BAT", "-1000\n-999\n"), "RUN.BAT",
     batch(kTrace, "CIRB", -1000, -999, kFinal), 0, kDialogue},
    {"BottomOfRange", typical("RUN.BAT", "-32768\n-32767\n"), "RUN.BAT",
     batch(kTrace, "CIRB", -32768, -32767, kFinal), 0, kDialogue},
    // The count must stop at the top of the range, not wrap past it.
    {"TopOfRange", typical("RUN.BAT", "32766\n32767\n"), "RUN.BAT",
     batch(kTrace, "CIRB", 32766, 32767, kFinal), 0, kDialogue},
    {"WholeRange", typical("RUN.BAT", "-32768\n32767\n"), "RUN.BAT", wholebatch(), 0, kDialogue, "",
     How().whole()},

    // Answers used as typed.
    {"ShortPrefix", answers("RUN.BAT", kTrace, kFinal, "AB", "7\n7\n"), "RUN.BAT",
     "Vividw -g 3 -r AB0007\r\n" + kFinal, 0, kDialogue},
    {"SpacesKept", answers("RUN.BAT", "  Vividw -g 3 -r  ", " DTA *.TGA ", " AB ", "1\n2\n"), "RUN.BAT",
     "  Vividw -g 3 -r    AB 0001\r\n  Vividw -g 3 -r    AB 0002\r\n DTA *.TGA ", 0, kDialogue},
    {"EmptyAnswers", answers("RUN.BAT", "", "", "", "1\n2\n"), "RUN.BAT", " 0001\r\n 0002\r\n", 0, kDialogue},
    {"ArgumentsIgnored", typical("RUN.BAT", "1\n3\n"), "RUN.BAT", kTypicalBatch, 0, kDialogue, "",
     How().withargs({"--help", "-o", "OTHER.BAT"})},
    // Emptied and rewritten, never appended to.
    {"ExistingFileReplaced", typical("RUN.BAT", "1\n3\n"), "RUN.BAT", kTypicalBatch, 0, kDialogue, "",
     How().prepared("printf '%01000d\\r\\n' 0 >RUN.BAT")},
    {"NoExtensionAdded", typical("RUN", "1\n1\n"), "RUN", "Vividw -g 3 -r CIRB0001\r\n" + kFinal, 0,
     kDialogue},
    {"PercentSignsUnchanged", answers("%d%s.bat", "%s %n %x %%", "copy %1 %%f %s%n", "%d%n", "1\n2\n"),
     "%d%s.bat", "%s %n %x %% %d%n0001\r\n%s %n %x %% %d%n0002\r\ncopy %1 %%f %s%n", 0, kDialogue},

    // Reading lines.
    {"CrLfInput", "RUN.BAT\r\nVividw -g 3 -r\r\n" + kFinal + "\r\nCIRB\r\n1\r\n3\r\n", "RUN.BAT",
     kTypicalBatch, 0, kDialogue},
    {"InputEndsInsideAnswer", "RUN.BAT\nVividw -g", "RUN.BAT", "Vividw -g 0000\r\n", 0, kDialogue},
    // Input that ends at each question in turn: what is missing stays empty or 0.
    {"InputEndsAtOnce", "", "", "", 1, kNoOpen},
    {"InputEndsBeforeTrace", "RUN.BAT\n", "RUN.BAT", " 0000\r\n", 0, kDialogue},
    {"InputEndsBeforeFinal", "RUN.BAT\nVividw -g 3 -r\n", "RUN.BAT", "Vividw -g 3 -r 0000\r\n", 0, kDialogue},
    {"InputEndsBeforePrefix", "RUN.BAT\nVividw -g 3 -r\n" + kFinal + "\n", "RUN.BAT",
     "Vividw -g 3 -r 0000\r\n" + kFinal, 0, kDialogue},
    {"InputEndsBeforeFirstFrame", typical("RUN.BAT", ""), "RUN.BAT", "Vividw -g 3 -r CIRB0000\r\n" + kFinal,
     0, kDialogue},
    {"InputEndsBeforeLastFrame", typical("RUN.BAT", "1\n"), "RUN.BAT", "Vividw -g 3 -r CIRB0001\r\n" + kFinal,
     0, kDialogue},
    {"InputClosed", "", "", "", 1, kNoOpen, "closed-stdin", How().closedinput()},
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
    {"BothNumbersOnOneLine", typical("RUN.BAT", "2 3\n"), "RUN.BAT", batch(kTrace, "CIRB", 2, 3, kFinal), 0,
     kDialogue},
    {"PlusSignsAndNoFinalNewline", typical("RUN.BAT", "+2\n+3"), "RUN.BAT",
     batch(kTrace, "CIRB", 2, 3, kFinal), 0, kDialogue},
    // The letter stays unread, so the last frame fails on it too.
    {"FirstFrameNotANumber", typical("RUN.BAT", "x\n3\n"), "RUN.BAT", batch(kTrace, "CIRB", 0, 0, kFinal), 0,
     kDialogue},
    {"LastFrameNotANumber", typical("RUN.BAT", "5\nabc\n"), "RUN.BAT", batch(kTrace, "CIRB", 5, 5, kFinal), 0,
     kDialogue},
    {"DigitsThenLetters", typical("RUN.BAT", "12abc\n14\n"), "RUN.BAT", batch(kTrace, "CIRB", 12, 12, kFinal),
     0, kDialogue},
    // A sign with no digit is taken; the line end after it is not.
    {"LoneSign", typical("RUN.BAT", "-\n2\n"), "RUN.BAT", batch(kTrace, "CIRB", 0, 2, kFinal), 0, kDialogue},

    // Numbers outside -32768..32767 are capped, never wrapped.
    {"CappedNotWrapped", typical("RUN.BAT", "65537\n65538\n"), "RUN.BAT",
     batch(kTrace, "CIRB", 32767, 32767, kFinal), 0, kDialogue},
    {"CappedBelow", typical("RUN.BAT", "-40000\n-32767\n"), "RUN.BAT",
     batch(kTrace, "CIRB", -32768, -32767, kFinal), 0, kDialogue},
    {"HugeDigitStrings",
     typical("RUN.BAT", "-" + std::string(400, '9') + "\n" + std::string(400, '0') + "2\n"), "RUN.BAT",
     batch(kTrace, "CIRB", -32768, 2, kFinal), 0, kDialogue},

    // Exit statuses.
    {"EmptyName", typical("", "1\n3\n"), "", "", 1, kNoOpen},
    // A leading space is part of a name, but none that DOS can hold.
    {"LeadingSpaceKept", typical(" RUN.BAT", "1\n3\n"), " RUN.BAT", kTypicalBatch, 0, kDialogue,
     "!dos-names"},
    {"LeadingSpaceRefused", typical(" RUN.BAT", "1\n3\n"), "", "", 1, kNoOpen, "dos-names"},
    {"BlankNameRefused", typical("   ", "1\n3\n"), "", "", 1, kNoOpen, "dos-names"},
    {"MissingDirectory", typical("NODIR/R.BAT", "1\n3\n"), "", "", 1, kNoOpen},
    {"DirectoryAsName", typical(".", "1\n3\n"), "", "", 1, kNoOpen},
    {"WriteProtectedDrive", typical("R:\\RUN.BAT", "1\n3\n"), "", "", 1, kNoOpen, "write-protected"},
    // The console is done before the batch begins: as standard output's own
    // file the batch holds nothing else, and through /dev/stdout it follows
    // the whole dialogue.
    {"BatchIsStandardOutput", typical("RUN.BAT", "1\n3\n"), "RUN.BAT", kTypicalBatch, 0, "", "",
     How().stdoutto("RUN.BAT")},
    {"BatchToDevStdout", typical("/dev/stdout", "1\n3\n"), "", "", 0, kDialogue, "dev-stdout", fwtest::How(),
     kTypicalBatch},
    // A device takes the batch and leaves no file.
    {"NulTakesTheBatch", typical("NUL", "1\n3\n"), "", "", 0, kDialogue, "nul-device"},
    // Opens, takes the buffered lines, and fails only when they are written out.
    {"CloseFails", typical("/dev/full", "1\n3\n"), "", "", 255, kDialogue, "dev-full"},

    // Write errors show only in the status; the file keeps what reached it,
    // the 16 KiB that fit.  A batch of 17.5 KB is written in whole blocks
    // up to the last, at the close, which fails.
    {"WriteFailsAtClose", typical("RUN.BAT", "1\n700\n"), "RUN.BAT",
     batch(kTrace, "CIRB", 1, 700, kFinal).substr(0, kDisk), 255, kDialogue, "fsize",
     How().limit(kDisk).whole()},
    {"WriteFailsPartWay", typical("RUN.BAT", "-32768\n32767\n"), "RUN.BAT", wholebatch().substr(0, kDisk),
     255, kDialogue, "fsize", How().limit(kDisk).whole()},

    // Targets that refuse even root: a read-only file system, a read-only file.
    {"ReadOnlyFileSystem", typical("RO/RUN.BAT", "1\n3\n"), "", "", 1, kNoOpen, "mount-ns",
     How().prepared("mkdir RO && mount -t tmpfs -o ro,size=16k none RO").namespaced()},
    {"ReadOnlyFile", typical("RO.BAT", "1\n3\n"), "RO.BAT", "old\r\n", 1, kNoOpen, "mount-ns",
     How()
         .prepared(
             "printf 'old\\r\\n' >RO.BAT && mount --bind RO.BAT RO.BAT && mount -o remount,bind,ro RO.BAT")
         .namespaced()},
};

class Batch : public testing::TestWithParam<Case>
{
};

TEST_P(Batch, WritesExactBytes)
{
	const Case &c = GetParam();
	NEEDS(c.needs);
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

} // namespace
