// DOS runs one program after another in the same memory.  These cases run
// several in one DOSBox session, from a batch in the run's directory, C:.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogue.h"
#include "run.h"

namespace fs = std::filesystem;
using fwtest::kDialogue;
using fwtest::kNoOpen;
using fwtest::kTypicalBatch;
using fwtest::Scratch;
using fwtest::typical;

namespace
{

// Runs the lines as a batch in one DOSBox session.
void
dossession(const Scratch &s, const std::string &lines)
{
	fs::copy_file(fwtest::tier.program, s.work() / "FRAMEWRI.COM");
	fs::copy_file(fwtest::tier.standin("LAUNCH"), s.work() / "LAUNCH.COM");
	std::ofstream(s.work() / "T.BAT", std::ios::binary) << fwtest::crlf(lines);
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

// NUL as standard input is the end of the input: DOSBox's NUL device gives
// zeros for ever, and the program must not wait for a line end among
// them.  Every prompt is shown, and the empty name cannot be created.
TEST(DosSession, NulAsInputIsTheEnd)
{
	NEEDS("dos-session");
	Scratch s;
	dossession(s, "LAUNCH -s STATUS.TXT FRAMEWRI.COM <NUL >OUT.TXT\n");
	EXPECT_TRUE(fwtest::same("console", fwtest::console(kNoOpen), dosfile(s, "OUT.TXT")));
	EXPECT_EQ(dosfile(s, "STATUS.TXT"), "1");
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
		lines += "LAUNCH -m " + n + " -s S" + n + ".TXT FRAMEWRI.COM <IN" + n + ".TXT >OUT" + n +
		         ".TXT\nMEM >M" + n + ".TXT\n";
	}
	dossession(s, lines);
	std::string mem = dosfile(s, "M0.TXT");
	int most8 = 0, least0 = 1000;
	for (int k : kib) {
		SCOPED_TRACE(std::to_string(k) + " KiB free");
		std::string n = std::to_string(k);
		std::string status = dosfile(s, "S" + n + ".TXT");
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
