// The scratch folders: a directory a test, and runs in it (scratch.h).
#include "scratch.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <unistd.h>

#include "bytes.h"
#include "tier.h"

namespace fs = std::filesystem;

namespace fwtest
{

namespace
{

// Joined to the process id, this names each Scratch's root, so several alive in one driver have
// folders of their own. It is a plain int, so Scratch objects must be made from one thread at a
// time.
int counter = 0;

void
writefile(const fs::path &p, const std::string &bytes)
{
	std::ofstream o(p, std::ios::binary);
	o << bytes;
	// The stream buffers, so a full disk may show only at the flush; a failed open is caught here
	// too.
	if (!o.flush())
		throw std::runtime_error("cannot write " + p.string());
}

} // namespace

std::string
readfile(const fs::path &p)
{
	std::ifstream i(p, std::ios::binary);
	if (!i)
		throw std::runtime_error("cannot read " + p.string());
	return {std::istreambuf_iterator<char>(i), {}};
}

void
clearstale()
{
	std::error_code ec;
	fs::create_directories(tier.scratch, ec);
	// An error in opening or stepping through the folder ends the loop quietly instead of
	// throwing.
	for (fs::directory_iterator i(tier.scratch, ec), e; !ec && i != e; i.increment(ec)) {
		// Each entry is named after the driver that made it: pid.n
		std::string name = i->path().filename().string();
		// strtol stops at the dot, so "4312.7" gives 4312; a name with no leading number gives 0
		// and is left alone. Zero and negative values must not reach kill(), where they mean
		// process groups.
		long pid = std::strtol(name.c_str(), nullptr, 10);
		// Signal 0 only probes. ESRCH alone proves the driver gone; EPERM means it lives under
		// another user, so its folder stays.
		if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
			std::error_code ignored;
			fs::remove_all(i->path(), ignored);
		}
	}
}

Scratch::Scratch()
    : root_(tier.scratch / (std::to_string(getpid()) + "." + std::to_string(++counter))),
      work_(root_ / "work")
{
	std::error_code ec;
	// Process ids are reused, so a killed driver may have left a folder of this very name.
	fs::remove_all(root_, ec);
	fs::create_directories(work_);
}

Scratch::~Scratch()
{
	// The error code keeps remove_all from throwing, which in a destructor would end the driver.
	std::error_code ec;
	fs::remove_all(root_, ec);
}

Outcome
Scratch::run(const std::string &input, const How &how) const
{
	How h = how;
	h.wrapped = !tier.wrap.empty();
	return exec(tier.command(), input, h);
}

Outcome
Scratch::exec(const std::vector<std::string> &cmd, const std::string &input, const How &how,
              int deadline_s) const
{
	if (deadline_s <= 0)
		deadline_s = how.wholerange ? tier.longdeadline : tier.deadline;
	// Each run overwrites the input, while work() keeps its files, so later runs in one Scratch
	// see what earlier ones made.
	writefile(root_ / "stdin", input);
	return execute(cmd, work_, root_ / "stdin", how, deadline_s);
}

std::map<std::string, std::string>
Scratch::files() const
{
	std::map<std::string, std::string> m;
	// Subdirectories are not entered. The size is checked before reading, so an oversized file is
	// never loaded.
	for (auto &e : fs::directory_iterator(work_))
		if (e.is_regular_file())
			m[e.path().filename().string()] =
			    e.file_size() > kFileCap ? "(past the cap)" : readfile(e.path());
	return m;
}

std::string
ondisk(const std::string &name)
{
	if (tier.names.empty())
		return name;
	// Run as every other command is, bounded, with no shell to quote for.
	std::vector<std::string> cmd = tier.names;
	cmd.push_back(name);
	Scratch s;
	Outcome o = s.exec(cmd, "");
	std::string out = o.out;
	// The name must end in a newline, of which one is cut: "ABC.BAT\n" gives "ABC.BAT". Without it
	// the output may be incomplete and is refused.
	if (!o.fault.empty() || o.status != 0 || out.empty() || out.back() != '\n')
		throw std::runtime_error("the names command failed for " + visible(name) + ": " + o.fault);
	out.pop_back();
	return out;
}

} // namespace fwtest
