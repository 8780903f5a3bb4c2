// Runs the program under test as a separate process, the way a user or a
// script would: in a directory of its own, with standard input from bytes.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fwtest
{

// The command that starts the program under test, from the test binary's
// command line, so one table can run against any build of it.
extern std::vector<std::string> command;

// Set when that program is a Windows build: its console line breaks are
// CR LF, and cases that need a POSIX system are skipped.
extern bool windows;

// wine, and the stand-in tracer built for Windows, for the tests that run a
// batch file through a real command interpreter; empty when there are none.
extern std::string wine, standin;

// Text as the program under test shows it on the console: every line break
// the platform's newline.
std::string console(const std::string &text);

// What came back: every byte of standard output, and the exit status
// (a negative number is the signal that killed the process).
struct Outcome {
	std::string out;
	int status = 0;
};

// How to start a run, beyond its standard input.
struct How {
	std::vector<std::string> wrap; // words before the command, run in the same directory
	std::vector<std::string> args; // words after it
	long long fsize = -1;          // the process's file size limit in bytes, if >= 0
	bool closed = false;           // standard input closed rather than read from the bytes
};

// A fresh temporary directory for one test, removed again with the object.
// The program runs in work(); its input is kept beside it, so that work()
// holds nothing but what the program made there.
class Scratch
{
public:
	Scratch();
	~Scratch();
	Scratch(const Scratch &) = delete;
	Scratch &operator=(const Scratch &) = delete;

	const std::filesystem::path &work() const { return work_; }

	// Runs the program under test.
	Outcome run(const std::string &input, const How &how = {}) const;
	// Runs any command the same way.
	Outcome exec(const std::vector<std::string> &cmd, const std::string &input,
	             const How &how = {}) const;

	// Every regular file in work(), name to contents.
	std::map<std::string, std::string> files() const;

private:
	std::filesystem::path root_, work_;
};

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
	// an early end of output.
	bool await(const std::string &text, int timeout_ms = 10000);
	void send(const std::string &text);
	// Closes standard input, reads the rest of the output, waits for the end.
	Outcome finish(int timeout_ms = 10000);
	const std::string &out() const { return out_; }

private:
	bool readsome(int timeout_ms);

	int pid_ = -1, in_ = -1, from_ = -1;
	std::string out_;
};

std::string readfile(const std::filesystem::path &p);

} // namespace fwtest
