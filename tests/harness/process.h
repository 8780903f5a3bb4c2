// The bounded process: a command started in a directory as the leader of
// a process group of its own, with a deadline, its console output and the
// files it writes capped, and its whole group ended with it.  One wait
// loop serves every run, a live session's too.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace fwtest
{

using Clock = std::chrono::steady_clock;

// Caps on what one run may write.  The largest file a case expects is the
// whole range's batch, 1.7 MB.
constexpr std::size_t kConsoleCap = 1 << 20;
constexpr std::size_t kFileCap = 8 << 20;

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

// Whether the runner let the run end by itself: failing, why it stopped it.
testing::AssertionResult bounded(const Outcome &o);

// How to start a run, beyond its standard input; each setter gives the
// How back, so that they chain: How().limit(16384).whole().
struct How {
	std::vector<std::string> wrap; // words before the command, run in the same directory
	std::vector<std::string> args; // words after it
	long long fsize = -1;          // the process's file size limit in bytes, if >= 0
	bool closed = false;           // standard input closed rather than read from the bytes
	bool wholerange = false;       // writes the whole range: the longer deadline
	std::string stdout_file;       // standard output to this file in the directory, not to the runner
	// The command is a wrapper (wine, valgrind, a DOS runner) that meets a
	// file size limit in its own terms, with SIGXFSZ ignored for it; the
	// program itself, run bare, meets the signal as a user's shell leaves it.
	bool wrapped = false;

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

// Runs words (how's wrap and args around them) in dir with standard input
// from the file input, within deadline_s seconds.
Outcome execute(const std::vector<std::string> &words, const std::filesystem::path &dir,
                const std::filesystem::path &input, const How &how, int deadline_s);

// Starts a command in dir with the given descriptors as standard input and
// output (in < 0: input closed), as the leader of a process group of its
// own; returns its pid.  Standard error is left to the test's own.
// fsize >= 0 is a write limit the case sets to make writes fail; without
// one, the file cap stops the process.
int spawn(std::vector<std::string> words, const std::filesystem::path &dir, int in, int out,
          long long fsize = -1, bool wrapped = false);

// The wait loop: takes what pid prints on from (non-blocking; -1 for none)
// into o.out until it ends, prints past the cap or meets end, then reaps
// it, ending its whole group if it has not ended, and sets o's status and
// fault.  deadline_s is the deadline the fault names; dir is where the
// files it wrote are held to their cap.
void collect(int pid, int from, Clock::time_point end, int deadline_s, const std::filesystem::path &dir,
             Outcome &o);

// Ends the group pid leads and reaps pid; its status, and its resource
// use in *ru where given.
int stop(int pid, rusage *ru = nullptr);

// Milliseconds from now to end, or 0 once it has passed.
int msleft(Clock::time_point end);

} // namespace fwtest
