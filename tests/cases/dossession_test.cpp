// DOS runs one program after another in the same memory.  These cases run
// several in one DOS session, from a batch in the run's directory, C:.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bytes.h"
#include "dialogue.h"
#include "scratch.h"
#include "tier.h"

namespace fs = std::filesystem;
using fwtest::kDialogue;
using fwtest::kNoOpen;
using fwtest::kTypicalBatch;
using fwtest::Scratch;
using fwtest::typical;

namespace
{

// Runs a line in the DOS's own shell, through the tier's runner.
fwtest::Outcome
shell(const Scratch &s, const std::string &line)
{
	std::vector<std::string> cmd = fwtest::tier.wrap;
	cmd.insert(cmd.end(), {"--shell", line});
	return s.exec(cmd, "");
}

// Runs the lines as a batch in one DOS session; what the runner gave back
// goes to *ran where one is asked for.
void
dossession(const Scratch &s, const std::string &lines, fwtest::Outcome *ran = nullptr)
{
	fs::copy_file(fwtest::tier.program, s.work() / "FRAMEWRI.COM");
	for (const char *standin : {"LAUNCH", "CHAIN"})
		fs::copy_file(fwtest::tier.standin(standin), s.work() / (std::string(standin) + ".COM"));
	std::ofstream(s.work() / "T.BAT", std::ios::binary) << fwtest::crlf(lines);
	fwtest::Outcome o = shell(s, "CALL T.BAT");
	if (ran != nullptr)
		*ran = o;
	ASSERT_TRUE(fwtest::bounded(o));
	// The runner's own failure, a disk left spoilt among them.
	EXPECT_NE(o.status, 125) << "the DOS runner failed; its report is above";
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

// The batch as its own standard output, redirected with > or >> by the
// shell, whose handle outlives the program: the batch, larger than a
// cluster, comes out whole, as the Linux build writes it, the dialogue
// gone, and the disk is whole.
TEST(DosSession, TheBatchAsItsOwnStandardOutput)
{
	NEEDS("dos-session");
	Scratch s;
	for (const char *n : {"A", "B"})
		std::ofstream(s.work() / (std::string(n) + ".TXT"), std::ios::binary)
		    << fwtest::console(typical(std::string(n) + ".BAT", "1\n3000\n"));
	std::ofstream(s.work() / "B.BAT", std::ios::binary) << "what B.BAT held\r\n";
	dossession(s, "FRAMEWRI.COM <A.TXT >A.BAT\n"
	              "FRAMEWRI.COM <B.TXT >>B.BAT\n");
	const std::string want = fwtest::batch(fwtest::kTrace, "CIRB", 1, 3000, fwtest::kFinal);
	EXPECT_TRUE(fwtest::same("A.BAT, from >", want, dosfile(s, "A.BAT")));
	EXPECT_TRUE(fwtest::same("B.BAT, from >>", want, dosfile(s, "B.BAT")));
}

// With a loader holding files open, one of them on handle 3, the
// program's own handles start higher up; standard output on another
// file is still another file, whatever DOS answers of its file table.
TEST(DosSession, TheBatchBesideALoadersOpenFiles)
{
	NEEDS("dos-session");
	Scratch s;
	std::string lines;
	for (const char *n : {"9", "10"}) {
		std::string name = std::string("R") + n;
		std::ofstream(s.work() / (name + ".TXT"), std::ios::binary)
		    << fwtest::console(typical(name + ".BAT", "1\n3\n"));
		lines += std::string("LAUNCH -f ") + n + " -s " + name + ".ST FRAMEWRI.COM <" + name +
		         ".TXT >" + name + ".LOG\n";
	}
	dossession(s, lines);
	for (const char *n : {"R9", "R10"}) {
		SCOPED_TRACE(n);
		std::string name = n;
		EXPECT_EQ(dosfile(s, name + ".ST"), "0");
		EXPECT_TRUE(fwtest::same(name + ".BAT", kTypicalBatch, dosfile(s, name + ".BAT")));
		EXPECT_TRUE(
		    fwtest::same(name + ".LOG", fwtest::console(kDialogue), dosfile(s, name + ".LOG")));
	}
}

// The paragraphs the program needs from DOS, as its link map gives them.
int
need()
{
	std::ifstream map(fwtest::tier.program + ".map");
	for (std::string line; std::getline(map, line);)
		if (line.find(" __paras = ") != std::string::npos)
			return std::stoi(line.substr(line.find("0x")), nullptr, 16);
	ADD_FAILURE() << "no __paras in " << fwtest::tier.program << ".map";
	return 0;
}

// Given one paragraph less than it needs, the program says so on standard
// error and ends with DOS's status for it, 8, having written nothing;
// given just what it needs, or all the memory there is, it runs.  It
// writes nothing above its block, and DOS's chain of memory blocks, as
// CHAIN lists it and, where a DOS has it, as MEM /DEBUG reports it,
// is the same after every run.
TEST(DosSession, MemoryToTheParagraph)
{
	NEEDS("dos-session");
	Scratch s;
	const int paras = need();
	ASSERT_GT(paras, 0);
	struct {
		const char *name;
		int paras; // the block's size, or 0 for all the memory there is
		const char *status;
	} const rows[] = {{"BELOW", paras - 1, "8"}, {"NEED", paras, "0"}, {"ALL", 0, "0"}};
	// Where the DOS has MEM, its own report is compared too: MS-DOS's lists
	// the chain, DOSBox's the free memory.
	const std::string mem = fwtest::tier.has("mem") ? "MEM /DEBUG >" : "";
	std::string lines = "CHAIN M.TXT\n" + (mem.empty() ? "" : mem + "M.DBG\n");
	for (auto &r : rows) {
		std::string n = r.name;
		std::ofstream(s.work() / (n + ".IN"), std::ios::binary)
		    << fwtest::console(typical(n + ".BAT", "1\n3\n"));
		std::string block = r.paras != 0 ? "-p " + std::to_string(r.paras) + " " : "";
		lines += "LAUNCH " + block + "-e " + n + ".ERR -s " + n + ".ST FRAMEWRI.COM <" + n + ".IN >" +
		         n + ".OUT\nCHAIN " + n + ".MEM\n";
		if (!mem.empty())
			lines += mem + n + ".DBG\n";
	}
	dossession(s, lines);
	std::string chain = dosfile(s, "M.TXT");
	const std::string last = " 1\r\n";
	ASSERT_TRUE(chain.size() > last.size() &&
	            chain.compare(chain.size() - last.size(), last.size(), last) == 0)
	    << "the memory chain, not walked to its end: " << fwtest::visible(chain);
	const std::string listed = dosfile(s, "M.DBG");
	if (!mem.empty()) {
		ASSERT_NE(listed.find("memory"), std::string::npos)
		    << "MEM /DEBUG: " << fwtest::visible(listed);
	}
	for (auto &r : rows) {
		SCOPED_TRACE(std::string(r.name) + ", " + std::to_string(r.paras) + " paragraphs");
		std::string n = r.name;
		std::string out = dosfile(s, n + ".OUT");
		ASSERT_EQ(dosfile(s, n + ".ST"), r.status) << "console: " << fwtest::visible(out);
		if (r.status == std::string("8")) {
			EXPECT_TRUE(
			    fwtest::same("standard error", "Not enough memory\r\n", dosfile(s, n + ".ERR")));
			EXPECT_TRUE(fwtest::same("console", "", out));
			EXPECT_FALSE(fs::exists(s.work() / (n + ".BAT")))
			    << "a batch written in too little memory";
		} else {
			EXPECT_TRUE(fwtest::same("standard error", "", dosfile(s, n + ".ERR")));
			EXPECT_TRUE(fwtest::same("console", fwtest::console(kDialogue), out));
			EXPECT_TRUE(fwtest::same(n + ".BAT", kTypicalBatch, dosfile(s, n + ".BAT")));
		}
		EXPECT_TRUE(fwtest::same("the memory chain after the run", chain, dosfile(s, n + ".MEM")));
		if (!mem.empty()) {
			EXPECT_TRUE(fwtest::same("MEM /DEBUG after the run", listed, dosfile(s, n + ".DBG")));
		}
	}
}

// The runner runs a line as the DOS's shell would: a line's own
// redirections are its own, not the runner's, and the current folder's
// folders are on C: too, so that DOS meets one where the batch would go.
TEST(DosSession, TheRunnerKeepsALinesRedirectionsAndTheFolders)
{
	NEEDS("dos-session");
	Scratch s;
	fs::copy_file(fwtest::tier.program, s.work() / "FRAMEWRI.COM");
	std::ofstream(s.work() / "A.TXT", std::ios::binary) << fwtest::console(typical("RUN.BAT", "1\n3\n"));
	fwtest::Outcome o = shell(s, "FRAMEWRI < A.TXT > LOG.TXT");
	ASSERT_TRUE(fwtest::bounded(o));
	EXPECT_EQ(o.status, 0) << fwtest::visible(o.out);
	EXPECT_TRUE(fwtest::same("LOG.TXT", fwtest::console(kDialogue), dosfile(s, "LOG.TXT")));
	EXPECT_TRUE(fwtest::same("RUN.BAT", kTypicalBatch, dosfile(s, "RUN.BAT")));

	Scratch folder;
	fs::create_directory(folder.work() / "RUN.BAT");
	std::ofstream(folder.work() / "RUN.BAT" / "KEPT.TXT", std::ios::binary) << "kept\r\n";
	fwtest::Outcome refused = folder.run(fwtest::console(typical("RUN.BAT", "1\n3\n")));
	ASSERT_TRUE(fwtest::bounded(refused));
	EXPECT_EQ(refused.status, 1) << "a batch made where a folder of its name stands";
	EXPECT_TRUE(fs::is_directory(folder.work() / "RUN.BAT"));
	EXPECT_FALSE(fs::exists(folder.work() / "RUN.BAT" / "RUN.BAT"));
	EXPECT_EQ(fwtest::readfile(folder.work() / "RUN.BAT" / "KEPT.TXT"), "kept\r\n");
}

// What the commands of a CALLed batch print is the runner's output, as
// cmd /c gives it: the shell's own ECHO and a program alike, in order.
TEST(DosSession, TheRunnerShowsWhatACalledBatchPrints)
{
	NEEDS("dos-session");
	Scratch s;
	std::ofstream(s.work() / "A.TXT", std::ios::binary) << fwtest::console(typical("RUN.BAT", "1\n3\n"));
	fwtest::Outcome o;
	ASSERT_NO_FATAL_FAILURE(dossession(s, "ECHO one\nFRAMEWRI <A.TXT\nECHO two\n", &o));
	EXPECT_EQ(o.status, 0);
	EXPECT_TRUE(
	    fwtest::same("the runner's output", "one\r\n" + fwtest::console(kDialogue) + "two\r\n", o.out));
	EXPECT_TRUE(fwtest::same("RUN.BAT", kTypicalBatch, dosfile(s, "RUN.BAT")));
}

} // namespace
