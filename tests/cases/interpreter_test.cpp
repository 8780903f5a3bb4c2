// The batch file is only as good as what a DOS command interpreter does with
// it.  These tests write one whose tracer is a stand-in that logs its
// arguments, run it with Windows' cmd under wine, with DOSBox's shell and
// with FreeDOS's, FreeCOM, and read the log.  Every tier writes the same bytes, as the table shows,
// so the tier that offers the shells is the Linux one.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "bytes.h"
#include "dialogue.h"
#include "scratch.h"
#include "tier.h"

namespace fs = std::filesystem;
using fwtest::Scratch;

namespace
{

struct Render {
	const char *name;
	std::string trace, final, prefix;
	std::string frames; // the two frame answers
	std::string log;    // what the stand-in logs, one line per run of it: {PATH} is the shell's
	                    // PATH, {LONE} what it makes of a lone % at a line's end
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
    // value, %% one percent sign, and a lone % at the end is dropped, or by
    // FreeCOM kept.
    {"PercentSigns", "LOGARGS %1 %PATH% %%f", "LOGARGS FINAL 100%", "P", "1\n2\n",
     "{PATH} %f P0001\n"
     "{PATH} %f P0002\n"
     "FINAL 100{LONE}\n"},
};

// A command interpreter, which the tier offers as a feature: the words
// that run one line in it, in the scratch directory, and the stand-in
// tracer built for its platform, both the tier's facts of that feature.
struct Shell {
	const char *name;
	const char *needs;
	const char *ext;  // of its platform's programs
	const char *as;   // the stand-in's name in the directory
	const char *lone; // what it makes of a lone % at a line's end

	std::vector<std::string> line() const { return fwtest::tier.shells.at(needs); }
	std::filesystem::path standin() const
	{
		return fwtest::standin(fwtest::tier.shellstandins.at(needs), ext, "logargs");
	}
};

std::ostream &
operator<<(std::ostream &o, const Shell &sh)
{
	return o << sh.name;
}

const Shell kShells[] = {
    {"WineCmd", "wine-cmd", ".exe", "LOGARGS.EXE", ""},
    {"DosboxShell", "dosbox-shell", ".COM", "LOGARGS.COM", ""},
    {"Freecom", "freecom-shell", ".COM", "LOGARGS.COM", "%"},
    {"MsdosCommand", "msdos-command", ".COM", "LOGARGS.COM", ""},
};

// Runs one line in the shell, with the deadline of a run under wine or in
// an emulated DOS, which allows for their slow start.
fwtest::Outcome
shell(const Scratch &s, const Shell &sh, const std::string &line)
{
	std::vector<std::string> words = sh.line();
	words.push_back(line);
	return s.exec(words, "", {}, fwtest::tier.slowstart);
}

class Interpreter : public testing::TestWithParam<std::tuple<Render, Shell>>
{
};

TEST_P(Interpreter, RunsEachFrameInOrderThenTheFinalCommand)
{
	const Render &r = std::get<0>(GetParam());
	const Shell &sh = std::get<1>(GetParam());
	NEEDS(sh.needs);
	Scratch s;
	// The shell finds the tracer in the batch's own directory, which keeps
	// the tracer answer within its 39 characters.
	fs::copy_file(sh.standin(), s.work() / sh.as);

	fwtest::Outcome made = s.run(fwtest::answers("RUN.BAT", r.trace, r.final, r.prefix, r.frames));
	ASSERT_TRUE(fwtest::bounded(made));
	ASSERT_EQ(made.status, 0) << fwtest::visible(made.out);
	fwtest::Outcome ran = shell(s, sh, "CALL RUN.BAT");
	ASSERT_TRUE(fwtest::bounded(ran));
	EXPECT_EQ(ran.status, 0) << fwtest::visible(ran.out);
	ASSERT_TRUE(fs::exists(s.work() / "ARGS.LOG")) << "the batch ran no tracer:\n"
	                                               << fwtest::visible(ran.out);

	std::string want = r.log;
	for (std::size_t at; (at = want.find("{LONE}")) != std::string::npos;)
		want.replace(at, 6, sh.lone);
	if (want.find("{PATH}") != std::string::npos) {
		fwtest::Outcome path = shell(s, sh, "ECHO %PATH%");
		// FreeCOM's ECHO keeps the spaces before a redirection.
		std::string value = path.out.substr(0, path.out.find_first_of("\r\n"));
		value.erase(value.find_last_not_of(' ') + 1);
		ASSERT_FALSE(value.empty() || value == "%PATH%")
		    << "the shell shows no PATH: " << fwtest::visible(path.out);
		for (std::size_t at; (at = want.find("{PATH}")) != std::string::npos;)
			want.replace(at, 6, value);
	}
	EXPECT_TRUE(fwtest::same("ARGS.LOG", want, fwtest::readfile(s.work() / "ARGS.LOG")));
}

INSTANTIATE_TEST_SUITE_P(Renders, Interpreter,
                         testing::Combine(testing::ValuesIn(kRenders), testing::ValuesIn(kShells)),
                         [](const testing::TestParamInfo<std::tuple<Render, Shell>> &i) {
	                         return std::string(std::get<0>(i.param).name) + "In" +
	                                std::get<1>(i.param).name;
                         });

} // namespace
