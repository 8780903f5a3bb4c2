// The live session: the program over pipes, prompt by prompt (session.h).
#include "session.h"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "tier.h"

namespace fs = std::filesystem;

namespace fwtest
{

namespace
{

// A session's timeout in milliseconds: the one given, or the tier's
// deadline where none is.
int
timeout_or_deadline(int timeout_ms)
{
	return timeout_ms > 0 ? timeout_ms : tier.deadline * 1000;
}

} // namespace

Session::Session(const fs::path &dir) : dir_(dir)
{
	int to[2], from[2];
	// The output is read without blocking, as the wait loop reads it.
	if (pipe2(to, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC | O_NONBLOCK) != 0)
		throw std::system_error(errno, std::generic_category(), "pipe");
	pid_ = spawn(tier.command(), dir, to[0], from[1]);
	close(to[0]);
	close(from[1]);
	in_ = to[1];
	from_ = from[0];
}

Session::~Session()
{
	if (in_ >= 0)
		close(in_);
	if (from_ >= 0)
		close(from_);
	if (pid_ > 0)
		stop(pid_);
}

// Waits up to timeout_ms for output and takes what has come; false on a
// timeout, at the end of the output, or past the console cap.
bool
Session::readsome(int timeout_ms)
{
	if (timeout_ms <= 0 || from_ < 0 || out_.size() > kConsoleCap)
		return false;
	pollfd p{from_, POLLIN, 0};
	if (poll(&p, 1, timeout_ms) <= 0)
		return false;
	char buf[4096];
	ssize_t n = read(from_, buf, sizeof buf);
	if (n <= 0)
		return false;
	out_.append(buf, static_cast<size_t>(n));
	return true;
}

bool
Session::await(const std::string &text, int timeout_ms)
{
	auto end = Clock::now() + std::chrono::milliseconds(timeout_or_deadline(timeout_ms));
	while (out_.size() < text.size() || out_.compare(out_.size() - text.size(), text.size(), text) != 0)
		if (!readsome(msleft(end)))
			return false;
	return true;
}

void
Session::send(const std::string &text)
{
	if (write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
		throw std::system_error(errno, std::generic_category(), "write");
}

void
Session::hangup()
{
	close(from_);
	from_ = -1;
}

Outcome
Session::finish(int timeout_ms)
{
	timeout_ms = timeout_or_deadline(timeout_ms);
	close(in_);
	in_ = -1;
	Outcome o;
	o.out = out_;
	collect(pid_, from_, Clock::now() + std::chrono::milliseconds(timeout_ms), timeout_ms / 1000, dir_,
	        o);
	pid_ = -1;
	out_ = o.out;
	return o;
}

} // namespace fwtest
