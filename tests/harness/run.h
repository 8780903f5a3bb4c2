// Runs the program under test as a separate process, the way a user or a
// script would: in a directory of its own, with standard input from bytes.
// Every run is bounded: it has a deadline, its console output and each file
// it writes have a cap, and whatever it started is ended with it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bytes.h"

namespace fwtest
{

// The platform the table runs against, so one table can run against any
// build of the program.  CMake writes each tier's facts to a file of its
// own, a line each: a key, a space, a value; a list repeats its key.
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
	int crossdeadline = 0;          // the same for a run under wine or in DOSBox
	std::filesystem::path scratch;  // where runs get their directories
	// Words before command() that run it with its output discarded and
	// then hand what it left of the input to the next reader, whose
	// output is the run's.
	std::vector<std::string> rest;
	// The command interpreters that run a batch: wine, for its cmd, and
	// dosbox-run, for DOSBox's shell, each with the stand-ins built for
	// its platform.
	std::string wine, dosbox;
	std::filesystem::path winstandins, dosstandins;
	std::vector<std::string> argv; // the driver's own options, to start it again

	// Reads a tier file; "" when it holds every fact a run needs, or what
	// is wrong with it.
	std::string load(const std::filesystem::path &file);
	// wrap + program: how a run starts the program under test.
	std::vector<std::string> command() const;
	// A stand-in program built for the tier, with the program's file name
	// extension.
	std::filesystem::path standin(const std::string &which) const;
	bool has(const std::string &feature) const { return offers.count(feature) != 0; }
	// Why a case that needs these features (space-separated; !name for
	// one it must not have) cannot run here; "" when it can.
	std::string lacks(const std::string &needs) const;
};
extern Tier tier;

// A whole number of seconds, or 0 where text is none.
int seconds(const std::string &text);
// Sets NAME=VALUE in the environment of every process the tests start;
// false where it is no assignment.
bool setvar(const std::string &assignment);

// Caps on what one run may write.  The largest file a case expects is the
// whole range's batch, 1.7 MB.
constexpr std::size_t kConsoleCap = 1 << 20;
constexpr std::size_t kFileCap = 8 << 20;

// The name a file the program is told to create gets on the tier's disk:
// its own, or what the tier's names command says (DOS's 8.3, upper case).
std::string ondisk(const std::string &name);

// Text as the program under test shows it on the console: every line break
// the platform's newline.
std::string console(const std::string &text);

// What came back: every byte of standard output up to its cap, the exit
// status (a negative number is the signal that killed the process), and why
// the runner stopped the run, if it did.
struct Outcome {
	std::string out;
	int status = 0;
	std::string fault; // "did not end within N s ..." or "wrote more than N bytes to ..."
	long maxrss_kb = 0;
	double seconds = 0;
};

// How to start a run, beyond its standard input; each setter gives the
// How back, so that they chain: How().limit(16384).whole().
struct How {
	std::vector<std::string> wrap; // words before the command, run in the same directory
	std::vector<std::string> args; // words after it
	long long fsize = -1;          // the process's file size limit in bytes, if >= 0
	bool closed = false;           // standard input closed rather than read from the bytes
	bool big = false;              // writes the whole range: the longer deadline
	std::string stdout_file;       // standard output to this file in work(), not to the runner

	// Writes the whole range.
	How &whole();
	// Standard output to a file of this name in the run's directory.
	How &stdoutto(const std::string &name);
	// Standard input closed as a descriptor.
	How &closedinput();
	// Writes past the first bytes fail, as on a full disk.
	How &limit(long long bytes);
	// Words after the command.
	How &withargs(std::vector<std::string> words);
	// A shell script run in the directory first, then the command.
	How &prepared(const std::string &script);
	// All of it in a mount namespace of the run's own, so that what the
	// script mounts is gone with the run.
	How &namespaced();
};

// A fresh directory for one test under the tier's scratch folder, removed
// again with the object.  The program runs in work(); its input is kept
// beside it, so that work() holds nothing but what the program made there.
class Scratch
{
public:
	Scratch();
	~Scratch();
	Scratch(const Scratch &) = delete;
	Scratch &operator=(const Scratch &) = delete;

	const std::filesystem::path &work() const { return work_; }
	const std::filesystem::path &root() const { return root_; }

	// Runs the program under test.
	Outcome run(const std::string &input, const How &how = {}) const;
	// Runs any command the same way.
	Outcome exec(const std::vector<std::string> &cmd, const std::string &input, const How &how = {},
	             int deadline_s = 0) const;

	// Every regular file in work(), name to contents.
	std::map<std::string, std::string> files() const;

private:
	std::filesystem::path root_, work_;
};

// Removes what earlier drivers, since killed, left under the scratch folder.
void clearstale();

// The program started over pipes, for tests that must see each prompt
// arrive before they answer it.
class Session
{
public:
	explicit Session(const std::filesystem::path &dir);
	~Session();
	Session(const Session &) = delete;
	Session &operator=(const Session &) = delete;

	// Reads until the output so far ends with text; false on a timeout or
	// an early end of output.  A timeout of 0 is the tier's deadline.
	bool await(const std::string &text, int timeout_ms = 0);
	void send(const std::string &text);
	// Stops reading the program's output, as a reader that has gone.
	void hangup();
	// Closes standard input, reads the rest of the output, waits for the end.
	Outcome finish(int timeout_ms = 0);
	const std::string &out() const { return out_; }

private:
	bool readsome(int timeout_ms);

	int pid_ = -1, in_ = -1, from_ = -1;
	std::string out_;
};

std::string readfile(const std::filesystem::path &p);

// Skips a test that needs what the tier lacks.
#define NEEDS(features)                                                                                      \
	do {                                                                                                 \
		std::string lacking_ = fwtest::tier.lacks(features);                                         \
		if (!lacking_.empty())                                                                       \
			GTEST_SKIP() << lacking_;                                                            \
	} while (0)

// Whether the runner let the run end by itself: failing, why it stopped it.
testing::AssertionResult bounded(const Outcome &o);
// The same as same() for a directory's files: the names, then each
// file's bytes.
testing::AssertionResult samefiles(const std::map<std::string, std::string> &want,
                                   const std::map<std::string, std::string> &got);

} // namespace fwtest
