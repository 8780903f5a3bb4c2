#include "run.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace fwtest
{

Tier tier;

namespace
{

[[noreturn]] void
fail(const std::string &what)
{
	throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

namespace
{

// The key and value of a tier file's line, split at its first space.
bool
keyvalue(const std::string &line, std::string &key, std::string &value)
{
	std::size_t space = line.find(' ');
	if (space == std::string::npos)
		return false;
	key = line.substr(0, space);
	value = line.substr(space + 1);
	return true;
}

} // namespace

bool
setvar(const std::string &assignment)
{
	std::size_t eq = assignment.find('=');
	return eq != std::string::npos &&
	       setenv(assignment.substr(0, eq).c_str(), assignment.substr(eq + 1).c_str(), 1) == 0;
}

int
seconds(const std::string &text)
{
	char *end = nullptr;
	long n = std::strtol(text.c_str(), &end, 10);
	return end != text.c_str() && *end == '\0' && n > 0 && n < 86400 ? static_cast<int>(n) : 0;
}

std::string
Tier::load(const fs::path &file)
{
	std::ifstream in(file);
	if (!in)
		return "no tier file " + file.string() +
		       " (CMake writes one for each tier into the build's tests/)";
	// A list's values are appended; a fact is its last value.
	const std::map<std::string, std::vector<std::string> *> lists = {
	    {"wrap", &wrap}, {"names", &names}, {"rest", &rest}};
	const std::map<std::string, std::string *> texts = {
	    {"name", &name}, {"program", &program}, {"wine", &wine}, {"dosbox", &dosbox}};
	const std::map<std::string, fs::path *> paths = {{"standins", &standins},
	                                                 {"scratch", &scratch},
	                                                 {"windows-standins", &winstandins},
	                                                 {"dos-standins", &dosstandins}};
	const std::map<std::string, int *> numbers = {
	    {"deadline", &deadline}, {"long-deadline", &longdeadline}, {"cross-deadline", &crossdeadline}};
	std::string key, value;
	for (std::string line; std::getline(in, line);) {
		if (!keyvalue(line, key, value))
			return file.string() + ": a line without a key and a value: " + line;
		if (lists.count(key) != 0)
			lists.at(key)->push_back(value);
		else if (texts.count(key) != 0)
			*texts.at(key) = value;
		else if (paths.count(key) != 0)
			*paths.at(key) = value;
		else if (numbers.count(key) != 0)
			*numbers.at(key) = seconds(value);
		else if (key == "offers")
			offers.insert(value);
		else if (key == "feature" && value.find(": ") != std::string::npos)
			features[value.substr(0, value.find(": "))] = value.substr(value.find(": ") + 2);
		else if (key != "env" || !setvar(value))
			return file.string() + ": an unknown line: " + line;
	}
	if (name.empty() || program.empty() || features.empty() || deadline <= 0 || longdeadline <= 0)
		return file.string() + " lacks its name, program, features or deadlines";
	return "";
}

std::vector<std::string>
Tier::command() const
{
	std::vector<std::string> c = wrap;
	c.push_back(program);
	return c;
}

fs::path
Tier::standin(const std::string &which) const
{
	return standins / (which + fs::path(program).extension().string());
}

std::string
Tier::lacks(const std::string &needs) const
{
	std::istringstream words(needs);
	std::string w;
	while (words >> w) {
		bool without = w[0] == '!';
		std::string feature = without ? w.substr(1) : w;
		auto f = features.find(feature);
		if (f == features.end())
			throw std::logic_error("a case needs an unknown feature: " + feature);
		if (has(feature) == without)
			return "the " + name + " tier " + (without ? "has " : "lacks ") + f->second;
	}
	return "";
}

std::string
console(const std::string &text)
{
	return tier.has("crlf-console") ? crlf(text) : text;
}

How &
How::whole()
{
	big = true;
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
	if (!o.fault.empty() || o.status != 0 || out.empty() || out.back() != '\n')
		throw std::runtime_error("the names command failed for " + visible(name) + ": " + o.fault);
	out.pop_back();
	return out;
}

testing::AssertionResult
bounded(const Outcome &o)
{
	if (o.fault.empty())
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << o.fault;
}

testing::AssertionResult
samefiles(const std::map<std::string, std::string> &want, const std::map<std::string, std::string> &got)
{
	auto names = [](const std::map<std::string, std::string> &m) {
		std::string s;
		for (const auto &e : m)
			s += (s.empty() ? "" : ", ") + visible(e.first, 60);
		return "{" + s + "}";
	};
	bool samenames = want.size() == got.size() &&
	                 std::equal(want.begin(), want.end(), got.begin(),
	                            [](const auto &a, const auto &b) { return a.first == b.first; });
	if (!samenames)
		return testing::AssertionFailure()
		       << "files: expected " << names(want) << ", found " << names(got);
	for (const auto &e : want) {
		testing::AssertionResult r = same(visible(e.first, 60), e.second, got.at(e.first));
		if (!r)
			return r;
	}
	return testing::AssertionSuccess();
}

namespace
{

// Starts a command in dir with the given descriptors as standard input and
// output (in < 0: input closed), as the leader of a process group of its
// own, so that everything it starts can be ended with it.  Standard error
// is left to the test's own.  fsize >= 0 is a write limit the case sets to
// make writes fail; without one, the file cap stops the process.
int
spawn(std::vector<std::string> words, const fs::path &dir, int in, int out, long long fsize = -1)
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
		auto cap = static_cast<rlim_t>(kFileCap + 1);
		rlim_t limit = cap;
		if (fsize >= 0) {
			// Past the limit a write fails with EFBIG instead of
			// killing the process.
			std::signal(SIGXFSZ, SIG_IGN);
			limit = std::min(cap, static_cast<rlim_t>(fsize));
		} else {
			std::signal(SIGXFSZ, SIG_DFL);
		}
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

// An exit code, or minus the signal that ended the process.
int
statusof(int st)
{
	return WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
}

int
reap(int pid, long *maxrss_kb = nullptr)
{
	int st;
	rusage ru{};
	while (wait4(pid, &st, 0, &ru) < 0)
		if (errno != EINTR)
			fail("wait4");
	if (maxrss_kb != nullptr)
		*maxrss_kb = ru.ru_maxrss;
	return statusof(st);
}

// Ends the whole process group that spawn() started.
void
endgroup(int pid)
{
	kill(-pid, SIGKILL);
}

void
writefile(const fs::path &p, const std::string &bytes)
{
	std::ofstream o(p, std::ios::binary);
	o << bytes;
	if (!o.flush())
		throw std::runtime_error("cannot write " + p.string());
}

int
msleft(Clock::time_point end)
{
	auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
	return ms.count() > 0 ? static_cast<int>(ms.count()) : 0;
}

// Takes what the pipe holds now; false at its end.
bool
drain(int fd, std::string &out, bool &over)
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

int counter = 0;

// The report of a run stopped at its deadline.
std::string
hung(int seconds, const std::string &out)
{
	return "did not end within " + std::to_string(seconds) + " s; it had printed " +
	       std::to_string(out.size()) + " bytes: " + visible(out);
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
	for (fs::directory_iterator i(tier.scratch, ec), e; !ec && i != e; i.increment(ec)) {
		// Each entry is named after the driver that made it: pid.n
		std::string name = i->path().filename().string();
		long pid = std::strtol(name.c_str(), nullptr, 10);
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
	fs::remove_all(root_, ec);
	fs::create_directories(work_);
}

Scratch::~Scratch()
{
	std::error_code ec;
	fs::remove_all(root_, ec);
}

Outcome
Scratch::run(const std::string &input, const How &how) const
{
	return exec(tier.command(), input, how);
}

namespace
{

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

// Takes what the run prints until it ends, prints past the cap or meets
// its deadline, then reaps it, ending its whole group if it has not
// ended.  Returns whether it ended by itself; *over, whether it printed
// past the cap.
bool
collect(int pid, int from, Clock::time_point end, Outcome &o, bool &over)
{
	bool reading = from >= 0, exited = false;
	int st = 0;
	rusage ru{};
	while (!over) {
		if (wait4(pid, &st, WNOHANG, &ru) == pid) {
			exited = true;
			if (reading)
				drain(from, o.out, over);
			break;
		}
		int ms = std::min(msleft(end), 20);
		if (ms == 0)
			break;
		pollfd p{from, POLLIN, 0};
		if (poll(&p, reading ? 1 : 0, ms) > 0)
			reading = drain(from, o.out, over);
	}
	if (exited) {
		o.status = statusof(st);
		o.maxrss_kb = ru.ru_maxrss;
	} else {
		endgroup(pid);
		o.status = reap(pid, &o.maxrss_kb);
	}
	return exited;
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
		return hung(deadline_s, o.out);
	return "";
}

} // namespace

Outcome
Scratch::exec(const std::vector<std::string> &cmd, const std::string &input, const How &how,
              int deadline_s) const
{
	std::vector<std::string> words = how.wrap;
	words.insert(words.end(), cmd.begin(), cmd.end());
	words.insert(words.end(), how.args.begin(), how.args.end());
	if (deadline_s <= 0)
		deadline_s = how.big ? tier.longdeadline : tier.deadline;

	writefile(root_ / "stdin", input);
	Pipes d = descriptors(root_ / "stdin", work_, how);
	auto start = Clock::now();
	int pid = spawn(words, work_, d.in, d.to, how.fsize);
	if (d.in >= 0)
		close(d.in);
	close(d.to);

	Outcome o;
	bool over = false;
	bool exited = collect(pid, d.from, start + std::chrono::seconds(deadline_s), o, over);
	if (d.from >= 0)
		close(d.from);
	o.seconds = std::chrono::duration<double>(Clock::now() - start).count();
	o.fault = fault(o, work_, exited, over, deadline_s);
	return o;
}

std::map<std::string, std::string>
Scratch::files() const
{
	std::map<std::string, std::string> m;
	for (auto &e : fs::directory_iterator(work_))
		if (e.is_regular_file())
			m[e.path().filename().string()] =
			    e.file_size() > kFileCap ? "(past the cap)" : readfile(e.path());
	return m;
}

Session::Session(const fs::path &dir)
{
	int to[2], from[2];
	if (pipe2(to, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC) != 0)
		fail("pipe");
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
	if (pid_ > 0) {
		endgroup(pid_);
		reap(pid_);
	}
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

bool
Session::await(const std::string &text, int timeout_ms)
{
	timeout_ms = timeout_or_deadline(timeout_ms);
	auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
	while (out_.size() < text.size() || out_.compare(out_.size() - text.size(), text.size(), text) != 0)
		if (!readsome(msleft(end)))
			return false;
	return true;
}

void
Session::send(const std::string &text)
{
	if (write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
		fail("write");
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
	auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
	while (readsome(msleft(end)))
		;
	Outcome o;
	int st;
	pid_t r;
	while ((r = waitpid(pid_, &st, WNOHANG)) == 0 && Clock::now() < end)
		usleep(1000);
	if (r == pid_) {
		o.status = statusof(st);
	} else {
		endgroup(pid_);
		o.status = reap(pid_);
		o.fault = hung(timeout_ms / 1000, out_);
	}
	pid_ = -1;
	o.out = out_;
	return o;
}

} // namespace fwtest
