// The bounded process: spawn, the one wait loop, the group ended, the caps (process.h).
#include "process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bytes.h"

namespace fs = std::filesystem;

namespace fwtest
{

How &
How::whole()
{
	wholerange = true;
	return *this;
}

How &
How::stdoutto(const std::string &name)
{
	stdout_file = name;
	return *this;
}

How &
How::closedinput()
{
	closed = true;
	return *this;
}

How &
How::limit(long long bytes)
{
	fsize = bytes;
	return *this;
}

How &
How::withargs(std::vector<std::string> words)
{
	args = std::move(words);
	return *this;
}

How &
How::prepared(const std::string &script)
{
	wrap = {"sh", "-c", script + " && exec \"$@\"", "sh"};
	return *this;
}

How &
How::namespaced()
{
	wrap.insert(wrap.begin(), {"unshare", "-rm"});
	return *this;
}

namespace
{

[[noreturn]] void
fail(const std::string &what)
{
	throw std::system_error(errno, std::generic_category(), what);
}

// An exit code, or minus the signal that ended the process.
int
statusof(int st)
{
	return WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
}

// Takes what the pipe holds now into out, up to the cap; false at its
// end or past the cap, *over set for the latter.
bool
take(int fd, std::string &out, bool &over)
{
	char buf[65536];
	for (;;) {
		ssize_t n = read(fd, buf, sizeof buf);
		if (n == 0)
			return false;
		if (n < 0)
			return errno == EINTR || errno == EAGAIN;
		std::size_t room = kConsoleCap - std::min(out.size(), kConsoleCap);
		out.append(buf, std::min(room, static_cast<std::size_t>(n)));
		if (static_cast<std::size_t>(n) > room) {
			over = true;
			return false;
		}
	}
}

// The first file under dir past the cap, or "".
std::string
overcap(const fs::path &dir)
{
	std::error_code ec;
	for (fs::recursive_directory_iterator i(dir, fs::directory_options::skip_permission_denied, ec), e;
	     !ec && i != e; i.increment(ec))
		if (i->is_regular_file(ec) && i->file_size(ec) > kFileCap)
			return fs::relative(i->path(), dir).string();
	return "";
}

// Why the runner stopped a run, or "".
std::string
fault(const Outcome &o, const fs::path &dir, bool exited, bool over, int deadline_s)
{
	std::string big = overcap(dir);
	if (over)
		return "wrote more than " + std::to_string(kConsoleCap) + " bytes to standard output";
	if (!big.empty() || o.status == -SIGXFSZ)
		return "wrote more than " + std::to_string(kFileCap) + " bytes to " +
		       (big.empty() ? "a file" : big);
	if (!exited)
		return "did not end within " + std::to_string(deadline_s) + " s; it had printed " +
		       std::to_string(o.out.size()) + " bytes: " + visible(o.out);
	return "";
}

// The descriptors a run's standard input and output come from: the input
// a file of its bytes, or closed; the output a pipe to the runner, not a
// file, so that a file size limit leaves the console alone, or a file in
// the run's directory.
struct Pipes {
	int in = -1, from = -1, to = -1;
};

Pipes
descriptors(const fs::path &input, const fs::path &dir, const How &how)
{
	Pipes d;
	if (!how.closed && (d.in = open(input.c_str(), O_RDONLY | O_CLOEXEC)) < 0)
		fail("open");
	if (!how.stdout_file.empty()) {
		d.to = open((dir / how.stdout_file).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
		if (d.to < 0)
			fail("open " + how.stdout_file);
		return d;
	}
	int out[2];
	if (pipe2(out, O_CLOEXEC | O_NONBLOCK) != 0)
		fail("pipe");
	d.from = out[0];
	d.to = out[1];
	return d;
}

} // namespace

int
spawn(std::vector<std::string> words, const fs::path &dir, int in, int out, long long fsize, bool wrapped)
{
	if (words.empty() || words.back().empty())
		throw std::runtime_error("no program under test: pass its path after the driver's options");
	std::vector<char *> argv(words.size() + 1, nullptr);
	std::transform(words.begin(), words.end(), argv.begin(), [](std::string &w) { return w.data(); });

	pid_t parent = getpid();
	pid_t pid = fork();
	if (pid < 0)
		fail("fork");
	if (pid == 0) {
		setpgid(0, 0);
		// Ends with the driver, however the driver ends.
		if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)
			_exit(126);
		if (chdir(dir.c_str()) != 0 || (in >= 0 ? dup2(in, 0) < 0 : close(0) != 0) ||
		    dup2(out, 1) < 0)
			_exit(126);
		// The driver ignores SIGPIPE for itself; the program gets the default.
		std::signal(SIGPIPE, SIG_DFL);
		// A write past the limit raises SIGXFSZ, which ends the process
		// unless it ignores the signal, as the program must, to fail the
		// write as a full disk does.
		std::signal(SIGXFSZ, wrapped ? SIG_IGN : SIG_DFL);
		auto cap = static_cast<rlim_t>(kFileCap + 1);
		rlim_t limit = cap;
		if (fsize >= 0)
			limit = std::min(cap, static_cast<rlim_t>(fsize));
		// The case's limit is the soft one: a wrapper may lift it for
		// itself and give it to the program in its own terms, as
		// dosbox-run makes it the size of the disk.
		rlimit r{limit, cap};
		if (setrlimit(RLIMIT_FSIZE, &r) != 0)
			_exit(126);
		execvp(argv[0], argv.data());
		_exit(127);
	}
	setpgid(pid, pid); // as the child does, whichever comes first
	return pid;
}

testing::AssertionResult
bounded(const Outcome &o)
{
	if (o.fault.empty())
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << o.fault;
}

int
msleft(Clock::time_point end)
{
	auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
	return ms.count() > 0 ? static_cast<int>(ms.count()) : 0;
}

int
stop(int pid, rusage *ru)
{
	kill(-pid, SIGKILL);
	int st;
	while (wait4(pid, &st, 0, ru) < 0)
		if (errno != EINTR)
			fail("wait4");
	return statusof(st);
}

void
collect(int pid, int from, Clock::time_point end, int deadline_s, const fs::path &dir, Outcome &o)
{
	bool reading = from >= 0, exited = false, over = false;
	int st = 0;
	rusage ru{};
	while (!over) {
		if (wait4(pid, &st, WNOHANG, &ru) == pid) {
			exited = true;
			if (reading)
				take(from, o.out, over);
			break;
		}
		int ms = std::min(msleft(end), 20);
		if (ms == 0)
			break;
		pollfd p{from, POLLIN, 0};
		if (poll(&p, reading ? 1 : 0, ms) > 0)
			reading = take(from, o.out, over);
	}
	o.status = exited ? statusof(st) : stop(pid, &ru);
	o.maxrss_kb = ru.ru_maxrss;
	o.fault = fault(o, dir, exited, over, deadline_s);
}

Outcome
execute(const std::vector<std::string> &words, const fs::path &dir, const fs::path &input, const How &how,
        int deadline_s)
{
	std::vector<std::string> all = how.wrap;
	all.insert(all.end(), words.begin(), words.end());
	all.insert(all.end(), how.args.begin(), how.args.end());

	Pipes d = descriptors(input, dir, how);
	auto start = Clock::now();
	int pid = spawn(all, dir, d.in, d.to, how.fsize, how.wrapped);
	if (d.in >= 0)
		close(d.in);
	close(d.to);

	Outcome o;
	collect(pid, d.from, start + std::chrono::seconds(deadline_s), deadline_s, dir, o);
	if (d.from >= 0)
		close(d.from);
	o.seconds = std::chrono::duration<double>(Clock::now() - start).count();
	return o;
}

} // namespace fwtest
