// The batch file is only as good as what a DOS command interpreter does with
// it.  These tests write one whose tracer is a stand-in that logs its
// arguments, run it with Windows' cmd under wine, and read the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "run.h"

namespace fs = std::filesystem;
using fwtest::Scratch;

namespace
{

struct Render {
	const char *name;
	std::string prefix;
	std::string frames; // the two frame answers
	std::string log;    // what the stand-in logs, one line per run of it
};

std::ostream &
operator<<(std::ostream &o, const Render &r)
{
	return o << r.name;
}

const Render kRenders[] = {
    {"Rising", "CIRB", "1\n3\n",
     "-g 3 -r CIRB0001\n"
     "-g 3 -r CIRB0002\n"
     "-g 3 -r CIRB0003\n"
     "FINAL /ff /r8 /s50 /obobyohed.fli\n"},
    {"NegativeFramesShortPrefix", "AB", "-2\n1\n",
     "-g 3 -r AB-002\n"
     "-g 3 -r AB-001\n"
     "-g 3 -r AB0000\n"
     "-g 3 -r AB0001\n"
     "FINAL /ff /r8 /s50 /obobyohed.fli\n"},
    {"FiveDigitsDown", "F", "10000\n9999\n",
     "-g 3 -r F10000\n"
     "FINAL /ff /r8 /s50 /obobyohed.fli\n"},
};

class Interpreter : public testing::TestWithParam<Render>
{
};

TEST_P(Interpreter, RunsEachFrameInOrderThenTheFinalCommand)
{
	if (fwtest::wine.empty() || fwtest::standin.empty())
		GTEST_SKIP()
		    << "no command interpreter: configure with the Windows tier (mingw-w64 and wine)";
	const Render &r = GetParam();
	Scratch s;
	// cmd finds the tracer in the batch's own directory, which keeps the
	// tracer answer within its 39 characters.
	fs::copy_file(fwtest::standin, s.work() / "LOGARGS.EXE");

	fwtest::Outcome made = s.run("RUN.BAT\nLOGARGS -g 3 -r\nLOGARGS FINAL /ff /r8 /s50 /obobyohed.fli\n" +
	                             r.prefix + "\n" + r.frames);
	ASSERT_EQ(made.status, 0) << made.out;
	fwtest::Outcome ran = s.exec({fwtest::wine, "cmd", "/c", "RUN.BAT"}, "");
	EXPECT_EQ(ran.status, 0) << ran.out;
	ASSERT_TRUE(fs::exists(s.work() / "ARGS.LOG")) << "the batch ran no tracer:\n" << ran.out;
	EXPECT_EQ(fwtest::readfile(s.work() / "ARGS.LOG"), r.log);
}

INSTANTIATE_TEST_SUITE_P(Renders, Interpreter, testing::ValuesIn(kRenders),
                         [](const testing::TestParamInfo<Render> &i) { return std::string(i.param.name); });

} // namespace
