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
std::string wine, logargs, dosbox, logargscom;

namespace
{

[[noreturn]] void
fail(const std::string &what)
{
	throw std::system_error(errno, std::generic_category(), what);
}

bool
namespaces()
{
	static const bool ok = std::system("unshare -rm true >/dev/null 2>&1") == 0;
	return ok;
}

} // namespace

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
	fs::path p(program);
	return p.parent_path() / "tests" / (which + p.extension().string());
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
		if (feature == "mount-ns" && !namespaces())
			return "this machine refuses an unprivileged mount namespace (unshare -rm)";
	}
	return "";
}

std::string
console(const std::string &text)
{
	if (!tier.has("crlf-console"))
		return text;
	std::string s;
	for (char c : text)
		s += c == '\n' ? "\r\n" : std::string(1, c);
	return s;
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

std::string
visible(const std::string &s, std::size_t max)
{
	std::string v;
	for (std::size_t i = 0; i < s.size() && i < max; i++) {
		auto c = static_cast<unsigned char>(s[i]);
		char hex[8];
		if (c == '\r')
			v += "\\r";
		else if (c == '\n')
			v += "\\n";
		else if (c == '\t')
			v += "\\t";
		else if (c == '\\')
			v += "\\\\";
		else if (c < 0x20 || c >= 0x7f) {
			std::snprintf(hex, sizeof hex, "\\x%02x", c);
			v += hex;
		} else
			v += static_cast<char>(c);
	}
	if (s.size() > max)
		v += "...";
	return v;
}

testing::AssertionResult
bounded(const Outcome &o)
{
	if (o.fault.empty())
		return testing::AssertionSuccess();
	return testing::AssertionFailure() << o.fault;
}

testing::AssertionResult
same(const std::string &what, const std::string &want, const std::string &got)
{
	if (want == got)
		return testing::AssertionSuccess();
	auto at = static_cast<std::size_t>(
	    std::mismatch(want.begin(), want.begin() + static_cast<long>(std::min(want.size(), got.size())),
	                  got.begin())
	        .first -
	    want.begin());
	auto line = 1 + std::count(want.begin(), want.begin() + static_cast<long>(at), '\n');
	std::size_t from = at < 40 ? 0 : at - 40;
	return testing::AssertionFailure()
	       << what << ": expected " << want.size() << " bytes, got " << got.size()
	       << "; first difference at offset " << at << ", line " << line << "\n  expected: ..."
	       << visible(want.substr(std::min(from, want.size()), 80), 80) << "\n  actual:   ..."
	       << visible(got.substr(std::min(from, got.size()), 80), 80);
}

testing::AssertionResult
samefiles(const std::map<std::string, std::string> &want, const std::map<std::string, std::string> &got)
{
	auto names = [](const std::map<std::string, std::string> &m) {
		std::string s;
		for (auto &e : m)
			s += (s.empty() ? "" : ", ") + visible(e.first, 60);
		return "{" + s + "}";
	};
	bool samenames = want.size() == got.size() &&
	                 std::equal(want.begin(), want.end(), got.begin(),
	                            [](const auto &a, const auto &b) { return a.first == b.first; });
	if (!samenames)
		return testing::AssertionFailure()
		       << "files: expected " << names(want) << ", found " << names(got);
	for (auto &e : want) {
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
	std::vector<char *> argv;
	for (auto &w : words)
		argv.push_back(w.data());
	argv.push_back(nullptr);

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
	if (maxrss_kb)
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
{
	root_ = tier.scratch / (std::to_string(getpid()) + "." + std::to_string(++counter));
	std::error_code ec;
	fs::remove_all(root_, ec);
	work_ = root_ / "work";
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
	int in = how.closed ? -1 : open((root_ / "stdin").c_str(), O_RDONLY | O_CLOEXEC);
	// A pipe, not a file, so that a file size limit leaves the console alone.
	int out[2] = {-1, -1};
	if (!how.closed && in < 0)
		fail("open");
	if (!how.stdout_file.empty()) {
		out[1] =
		    open((work_ / how.stdout_file).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
		if (out[1] < 0)
			fail("open " + how.stdout_file);
	} else if (pipe2(out, O_CLOEXEC | O_NONBLOCK) != 0) {
		fail("pipe");
	}
	auto start = Clock::now();
	auto end = start + std::chrono::seconds(deadline_s);
	int pid = spawn(words, work_, in, out[1], how.fsize);
	if (in >= 0)
		close(in);
	close(out[1]);

	Outcome o;
	bool reading = out[0] >= 0, exited = false, over = false;
	int st = 0;
	rusage ru{};
	while (!exited && !over) {
		if (wait4(pid, &st, WNOHANG, &ru) == pid) {
			exited = true;
			if (reading)
				drain(out[0], o.out, over);
			break;
		}
		int ms = std::min(msleft(end), 20);
		if (ms == 0)
			break;
		pollfd p{out[0], POLLIN, 0};
		if (poll(&p, reading ? 1 : 0, ms) > 0)
			reading = drain(out[0], o.out, over);
	}
	if (out[0] >= 0)
		close(out[0]);
	o.seconds = std::chrono::duration<double>(Clock::now() - start).count();
	if (!exited) {
		endgroup(pid);
		o.status = reap(pid, &o.maxrss_kb);
	} else {
		o.status = statusof(st);
		o.maxrss_kb = ru.ru_maxrss;
	}

	std::string big = overcap(work_);
	if (over)
		o.fault = "wrote more than " + std::to_string(kConsoleCap) + " bytes to standard output";
	else if (!big.empty() || o.status == -SIGXFSZ)
		o.fault = "wrote more than " + std::to_string(kFileCap) + " bytes to " +
		          (big.empty() ? "a file" : big);
	else if (!exited)
		o.fault = hung(deadline_s, o.out);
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
