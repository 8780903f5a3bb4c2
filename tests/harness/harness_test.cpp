// The harness's own tests.  Stand-ins for faulty programs run through this
// very driver, started again with a short deadline; it must stop each one
// within seconds of that deadline, say why in a few lines, stay small, end
// every process the stand-in started and leave no scratch behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "../cases/dialogue.h"
#include "bytes.h"
#include "scratch.h"
#include "tier.h"

namespace fs = std::filesystem;
using fwtest::Scratch;

namespace
{

constexpr int kDeadline = 4;    // seconds the driver under test gives each run
constexpr int kStartAndEnd = 6; // seconds the driver under test may take besides, to start and report
constexpr int kWrongAt = 40;    // fwonebyte changes the byte this far before the batch's end

struct Fault {
	const char *name;
	const char *standin;
	const char *needs;                 // what the tier must offer
	const char *filter;                // the one case it is run as
	std::vector<std::string> messages; // what the report must say
};

std::ostream &
operator<<(std::ostream &o, const Fault &f)
{
	return o << f.name;
}

// What the report says of the whole range's batch, one byte wrong.
std::string
onebytewrong()
{
	std::string batch = fwtest::wholebatch();
	std::size_t at = batch.size() - kWrongAt;
	auto line = 1 + std::count(batch.begin(), batch.begin() + static_cast<long>(at), '\n');
	return "RUN.BAT: expected " + std::to_string(batch.size()) + " bytes, got " +
	       std::to_string(batch.size()) + "; first difference at offset " + std::to_string(at) +
	       ", line " + std::to_string(line);
}

const Fault kFaults[] = {
    {"NeverStopsWriting",
     "fwforever",
     "faulty-standins",
     "Cases/Batch.WritesExactBytes/Typical",
     {"wrote more than " + std::to_string(fwtest::kFileCap) + " bytes to RUN.BAT"}},
    {"NeverStopsPrinting",
     "fwchatter",
     "faulty-standins",
     "Cases/Batch.WritesExactBytes/Typical",
     {"wrote more than " + std::to_string(fwtest::kConsoleCap) + " bytes to standard output"}},
    {"NeverEnds",
     "fwhang",
     "faulty-standins",
     "Cases/Batch.WritesExactBytes/Typical",
     {"did not end within " + std::to_string(kDeadline) + " s", "\\nWelcome to Framewright"}},
    {"OneByteWrong",
     "fwonebyte",
     "onebyte-standin",
     "Cases/Batch.WritesExactBytes/WholeRange",
     {onebytewrong(), "expected: ...", "actual:   ..."}},
};

// Every process a run of the driver starts carries this mark in its
// environment, unique to the run, so that what other runs on the machine
// start, of the same names, is none of its own.
std::string
mark(const std::string &run)
{
	return "FW_RUN=" + std::to_string(getpid()) + "." + run;
}

// A file of /proc/PID, whole.
std::string
proc(const fs::path &dir, const char *file)
{
	std::ifstream in(dir / file, std::ios::binary);
	return {std::istreambuf_iterator<char>(in), {}};
}

// Whether a process that a run marked so started, whose command line has
// an argument ending in name, is still running.
bool
running(const std::string &name, const std::string &marked)
{
	std::string word = name + '\0';
	for (auto &e : fs::directory_iterator("/proc")) {
		if (e.path().filename() == std::to_string(getpid()) ||
		    proc(e.path(), "cmdline").find(word) == std::string::npos)
			continue;
		std::string env = '\0' + proc(e.path(), "environ");
		if (env.find('\0' + marked + '\0') != std::string::npos)
			return true;
	}
	return false;
}

// Runs this driver again, as the given case, against program; what it
// starts carries the mark.
fwtest::Outcome
driver(const Scratch &s, const fs::path &inner, const std::string &filter, const std::string &program,
       const std::string &marked)
{
	std::vector<std::string> cmd = {fs::read_symlink("/proc/self/exe").string(), "--gtest_brief=1",
	                                "--gtest_filter=" + filter};
	cmd.insert(cmd.end(), fwtest::tier.argv.begin(), fwtest::tier.argv.end());
	cmd.insert(cmd.end(),
	           {"--deadline=" + std::to_string(kDeadline), "--long-deadline=" + std::to_string(kDeadline),
	            "--scratch=" + inner.string(), "--env=FW_REAL=" + fwtest::tier.program,
	            "--env=FW_WRONG_AT=" + std::to_string(kWrongAt), "--env=" + marked, "--", program});
	// The driver's own start, and wine's, are allowed for.
	return s.exec(cmd, "", {}, kDeadline + fwtest::tier.slowstart);
}

// The driver's peak with the real program on the largest case: what a
// faulty program may not raise much.  Sanitizers and wine set their own.
long
baseline_kb(const Scratch &s)
{
	static long kb = 0;
	if (kb == 0) {
		fwtest::Outcome o =
		    driver(s, s.root() / "baseline", "Cases/Batch.WritesExactBytes/WholeRange",
		           fwtest::tier.program, mark("baseline"));
		EXPECT_EQ(o.status, 0) << "the real program fails its largest case:\n" << o.out;
		kb = o.maxrss_kb;
	}
	return kb;
}

class Harness : public testing::TestWithParam<Fault>
{
};

TEST_P(Harness, StopsTheFaultyProgramAndSaysWhy)
{
	const Fault &f = GetParam();
	NEEDS(f.needs);
	fs::path standin = fwtest::tier.standin(f.standin);
	Scratch s;
	long base = baseline_kb(s);
	fs::path inner = s.root() / "inner";
	// What a driver killed from outside would have left.
	fs::create_directories(inner / "999999999.1" / "work");
	std::ofstream(inner / "999999999.1" / "work" / "RUN.BAT") << "left behind";

	fwtest::Outcome o = driver(s, inner, f.filter, standin.string(), mark(f.name));

	ASSERT_TRUE(o.fault.empty()) << "the driver itself: " << o.fault;
	EXPECT_EQ(o.status, 1) << "the case should fail:\n" << o.out;
	for (auto &m : f.messages)
		EXPECT_NE(o.out.find(m), std::string::npos) << "the report lacks \"" << m << "\":\n" << o.out;
	EXPECT_LT(o.out.size(), 2000U) << "a long report:\n" << fwtest::visible(o.out, 2000);
	EXPECT_LT(o.seconds, kDeadline + kStartAndEnd) << "the case took too long to fail";
	// The peak of the driver and of what it started, wine included.
	EXPECT_LT(o.maxrss_kb, 2 * base + 16 * 1024)
	    << "the driver grew large; with the real program it peaks at " << base << " KiB";
	EXPECT_TRUE(fs::is_empty(inner)) << "scratch left in " << inner;
	EXPECT_FALSE(running(standin.filename().string(), mark(f.name)))
	    << standin << " still runs after its case ended";
	std::cout << "[ measured ] " << f.name << ": failed in " << o.seconds << " s, peak " << o.maxrss_kb
	          << " KiB (" << base << " KiB with the real program), report " << o.out.size() << " bytes\n";
}

INSTANTIATE_TEST_SUITE_P(Faults, Harness, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault> &i) { return std::string(i.param.name); });

} // namespace
