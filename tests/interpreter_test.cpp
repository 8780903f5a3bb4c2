// The batch file is only as good as what a DOS command interpreter does with
// it.  These tests write one whose tracer is a stand-in that logs its
// arguments, run it with Windows' cmd under wine and with DOSBox's shell,
// and read the log.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "run.h"

namespace fs = std::filesystem;
using fwtest::Scratch;

namespace
{

struct Render {
	const char *name;
	std::string trace, final, prefix;
	std::string frames; // the two frame answers
	std::string log;    // what the stand-in logs, one line per run of it; {PATH} is cmd's PATH
};

std::ostream &
operator<<(std::ostream &o, const Render &r)
{
	return o << r.name;
}

const std::string kTracer = "LOGARGS -g 3 -r";
const std::string kJoiner = "LOGARGS FINAL /ff /r8 /s50 /obobyohed.fli";

const Render kRenders[] = {
    {"Rising", kTracer, kJoiner, "CIRB", "1\n3\n",
     "-g 3 -r CIRB0001\n"
     "-g 3 -r CIRB0002\n"
     "-g 3 -r CIRB0003\n"
     "FINAL /ff /r8 /s50 /obobyohed.fli\n"},
    {"NegativeFramesShortPrefix", kTracer, kJoiner, "AB", "-2\n1\n",
     "-g 3 -r AB-002\n"
     "-g 3 -r AB-001\n"
     "-g 3 -r AB0000\n"
     "-g 3 -r AB0001\n"
     "FINAL /ff /r8 /s50 /obobyohed.fli\n"},
    {"FiveDigitsDown", kTracer, kJoiner, "F", "10000\n9999\n",
     "-g 3 -r F10000\n"
     "FINAL /ff /r8 /s50 /obobyohed.fli\n"},
    // The batch holds the percent signs as typed; the interpreter gives them
    // their meaning: %1 is the batch's (absent) first argument, %PATH% its
    // value, %% one percent sign, and a lone % at the end is dropped.
    {"PercentSigns", "LOGARGS %1 %PATH% %%f", "LOGARGS FINAL 100%", "P", "1\n2\n",
     "{PATH} %f P0001\n"
     "{PATH} %f P0002\n"
     "FINAL 100\n"},
};

// A command interpreter: how to run one line in it, in the scratch
// directory, and the stand-in tracer built for its platform.
struct Shell {
	const char *name;
	std::vector<std::string> line; // the words before the line
	std::string standin, as;       // the stand-in, and its name in the directory
};

std::vector<Shell>
shells()
{
	std::vector<Shell> v;
	if (!fwtest::wine.empty() && !fwtest::logargs.empty())
		v.push_back({"wine's cmd", {fwtest::wine, "cmd", "/c"}, fwtest::logargs, "LOGARGS.EXE"});
	if (!fwtest::dosbox.empty() && !fwtest::logargscom.empty())
		v.push_back(
		    {"DOSBox's shell", {fwtest::dosbox, "--shell"}, fwtest::logargscom, "LOGARGS.COM"});
	return v;
}

// Runs one line in the shell; a slow start of wine's server or of DOSBox
// is allowed for.
fwtest::Outcome
shell(const Scratch &s, const Shell &sh, const std::string &line)
{
	std::vector<std::string> words = sh.line;
	words.push_back(line);
	return s.exec(words, "", {}, 60);
}

class Interpreter : public testing::TestWithParam<Render>
{
};

TEST_P(Interpreter, RunsEachFrameInOrderThenTheFinalCommand)
{
	std::vector<Shell> all = shells();
	if (all.empty())
		GTEST_SKIP() << "the batches are run in the linux tier, by wine's cmd and DOSBox's shell where "
		                "their tiers are built; every tier writes the same bytes";
	const Render &r = GetParam();
	for (const Shell &sh : all) {
		SCOPED_TRACE(sh.name);
		Scratch s;
		// The shell finds the tracer in the batch's own directory, which
		// keeps the tracer answer within its 39 characters.
		fs::copy_file(sh.standin, s.work() / sh.as);

		fwtest::Outcome made =
		    s.run("RUN.BAT\n" + r.trace + "\n" + r.final + "\n" + r.prefix + "\n" + r.frames);
		ASSERT_TRUE(fwtest::bounded(made));
		ASSERT_EQ(made.status, 0) << fwtest::visible(made.out);
		fwtest::Outcome ran = shell(s, sh, "CALL RUN.BAT");
		ASSERT_TRUE(fwtest::bounded(ran));
		EXPECT_EQ(ran.status, 0) << fwtest::visible(ran.out);
		ASSERT_TRUE(fs::exists(s.work() / "ARGS.LOG")) << "the batch ran no tracer:\n"
		                                               << fwtest::visible(ran.out);

		std::string want = r.log;
		if (want.find("{PATH}") != std::string::npos) {
			fwtest::Outcome path = shell(s, sh, "ECHO %PATH%");
			std::string value = path.out.substr(0, path.out.find_first_of("\r\n"));
			ASSERT_FALSE(value.empty() || value == "%PATH%")
			    << "the shell shows no PATH: " << fwtest::visible(path.out);
			for (std::size_t at; (at = want.find("{PATH}")) != std::string::npos;)
				want.replace(at, 6, value);
		}
		EXPECT_TRUE(fwtest::same("ARGS.LOG", want, fwtest::readfile(s.work() / "ARGS.LOG")));
	}
}

INSTANTIATE_TEST_SUITE_P(Renders, Interpreter, testing::ValuesIn(kRenders),
                         [](const testing::TestParamInfo<Render> &i) { return std::string(i.param.name); });

} // namespace
