// The live session: the program under test started over pipes, for the
// tests that must see each prompt arrive before they answer it.
#pragma once

#include <filesystem>
#include <string>

#include "process.h"

namespace fwtest
{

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

	std::filesystem::path dir_;
	int pid_ = -1, in_ = -1, from_ = -1;
	std::string out_;
};

} // namespace fwtest
