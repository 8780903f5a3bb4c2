// The tier: what the platform under test offers a run, read once from the
// NAME.tier file that CMake writes, so that one table of cases runs
// against any build of the program.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fwtest
{

// A tier file holds a line a fact: a key, a space, a value; a list
// repeats its key.
struct Tier {
	std::string name;
	std::vector<std::string> wrap;               // what starts a program there: wine, valgrind, ...
	std::string program;                         // the program under test
	std::filesystem::path standins;              // the stand-ins built for the tier
	std::set<std::string> offers;                // what the platform is like
	std::map<std::string, std::string> features; // every feature a tier may offer, and what it is
	std::vector<std::string> names; // a command that prints the name a file gets there, if not its own
	int deadline = 0;               // seconds a run may take
	int longdeadline = 0;           // the same for the cases that write the whole range
	int slowstart = 0;              // seconds a run whose start is slow may take: wine, DOSBox, QEMU
	std::filesystem::path scratch;  // where runs get their directories
	// Words before command() that run it with its output discarded and
	// then hand what it left of the input to the next reader, whose
	// output is the run's.
	std::vector<std::string> rest;
	// The command interpreters that run a batch, each a feature the tier
	// offers: the words before a line that run it, and the stand-ins built
	// for its platform ("shell FEATURE WORD" and "shell-standins FEATURE
	// DIR" in the tier file).
	std::map<std::string, std::vector<std::string>> shells;
	std::map<std::string, std::filesystem::path> shellstandins;
	std::vector<std::string> argv; // the driver's own options, to start it again

	// Reads a tier file; "" when it holds every fact a run needs, or what
	// is wrong with it.
	std::string load(const std::filesystem::path &file);
	// wrap + program: how a run starts the program under test.
	std::vector<std::string> command() const;
	// A stand-in program built for the tier.
	std::filesystem::path standin(const std::string &which) const;
	bool has(const std::string &feature) const { return offers.count(feature) != 0; }
	// Why a case that needs these features (space-separated; !name for
	// one it must not have) cannot run here; "" when it can.
	std::string lacks(const std::string &needs) const;
};
extern Tier tier;

// The stand-in named which, built in dir for a platform whose programs'
// names end in ext: on DOS (.COM) the name is upper case.
std::filesystem::path standin(const std::filesystem::path &dir, const std::string &ext, std::string which);

// A whole number of seconds, or 0 where text is none.
int seconds(const std::string &text);
// Sets NAME=VALUE in the environment of every process the tests start;
// false where it is no assignment.
bool setvar(const std::string &assignment);

// Text as the program under test shows it on the console: every line break
// the platform's newline.
std::string console(const std::string &text);

// Skips a test that needs what the tier lacks.
#define NEEDS(features)                                                                                      \
	do {                                                                                                 \
		std::string lacking_ = fwtest::tier.lacks(features);                                         \
		if (!lacking_.empty())                                                                       \
			GTEST_SKIP() << lacking_;                                                            \
	} while (0)

} // namespace fwtest
