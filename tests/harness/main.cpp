// Test driver: the gtest flags, then this driver's own options, then
// optionally the program under test in the place of the tier's, for example
//   framewright_e2e --gtest_brief=1
//   framewright_e2e --tier=build/test/tests/windows.tier --gtest_filter='Cases/*'
//
//   --tier=FILE        the tier's facts, as CMake wrote them (default: the
//                      linux tier's, linux.tier beside this driver)
//   --deadline=S       seconds a run may take, in the place of the tier's;
//                      --long-deadline=S the same for the whole range
//   --scratch=DIR      where runs get their directories
//   --env=NAME=VALUE   a variable for every process the tests start
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scratch.h"
#include "tier.h"

namespace
{

// The value of --name=value, or nullptr if opt is not that option.
const char *
value(const std::string &opt, const char *name)
{
	std::string prefix = std::string("--") + name + "=";
	return opt.rfind(prefix, 0) == 0 ? opt.c_str() + prefix.size() : nullptr;
}

// Takes one option past the tier file; false if it is none of ours.
bool
option(const std::string &opt, fwtest::Tier &t)
{
	const char *v = nullptr;
	if (value(opt, "tier") != nullptr)
		return true;
	if ((v = value(opt, "deadline")) != nullptr)
		t.deadline = fwtest::seconds(v);
	else if ((v = value(opt, "long-deadline")) != nullptr)
		t.longdeadline = fwtest::seconds(v);
	else if ((v = value(opt, "scratch")) != nullptr)
		t.scratch = v;
	else if ((v = value(opt, "env")) != nullptr)
		return fwtest::setvar(v);
	else
		return false;
	return true;
}

// The tier file: --tier's, or the linux tier's beside this driver.
std::filesystem::path
tierfile(int argc, char **argv)
{
	for (int i = 1; i < argc && std::string(argv[i]) != "--"; i++) {
		std::string opt = argv[i];
		if (const char *v = value(opt, "tier"); v != nullptr)
			return v;
	}
	return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "linux.tier";
}

} // namespace

int
main(int argc, char **argv)
{
	testing::InitGoogleTest(&argc, argv);
	fwtest::Tier &t = fwtest::tier;
	std::string wrong = t.load(tierfile(argc, argv));
	if (!wrong.empty()) {
		std::fprintf(stderr, "framewright_e2e: %s\n", wrong.c_str());
		return 2;
	}
	int i = 1;
	for (; i < argc && std::string(argv[i]) != "--" && std::string(argv[i]).rfind("--", 0) == 0; i++) {
		if (!option(argv[i], t)) {
			std::fprintf(stderr, "framewright_e2e: unknown option %s\n", argv[i]);
			return 2;
		}
		t.argv.emplace_back(argv[i]);
	}
	if (i < argc && std::string(argv[i]) == "--")
		i++;
	// The program runs in a directory of its own.
	if (i < argc) {
		t.program = argv[i++];
		if (t.program.find('/') != std::string::npos)
			t.program = std::filesystem::absolute(t.program).string();
	}
	if (i < argc) {
		std::fprintf(stderr, "framewright_e2e: one program only: %s is one too many\n", argv[i]);
		return 2;
	}
	// A program that stops reading must not kill the driver; spawn() gives
	// the programs it starts the default back.
	std::signal(SIGPIPE, SIG_IGN);
	fwtest::clearstale();
	return RUN_ALL_TESTS();
}
