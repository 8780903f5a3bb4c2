#include "run.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace fwtest
{

std::vector<std::string> command;
bool windows = false;
std::string wine, standin;

std::string
console(const std::string &text)
{
	if (!windows)
		return text;
	std::string s;
	for (char c : text)
		s += c == '\n' ? "\r\n" : std::string(1, c);
	return s;
}

namespace
{

[[noreturn]] void
fail(const std::string &what)
{
	throw std::system_error(errno, std::generic_category(), what);
}

// Starts a command in dir with the given descriptors as standard input and
// output (in < 0: input closed); standard error is left to the test's own.
int
spawn(std::vector<std::string> words, const fs::path &dir, int in, int out, long long fsize = -1)
{
	if (words.empty())
		throw std::runtime_error("no program under test: pass its command after the test flags");
	std::vector<char *> argv;
	for (auto &w : words)
		argv.push_back(w.data());
	argv.push_back(nullptr);

	pid_t pid = fork();
	if (pid < 0)
		fail("fork");
	if (pid == 0) {
		if (chdir(dir.c_str()) != 0 || (in >= 0 ? dup2(in, 0) < 0 : close(0) != 0) ||
		    dup2(out, 1) < 0)
			_exit(126);
		if (fsize >= 0) {
			// Past the limit a write fails with EFBIG instead of
			// killing the process.
			std::signal(SIGXFSZ, SIG_IGN);
			rlimit r{static_cast<rlim_t>(fsize), static_cast<rlim_t>(fsize)};
			if (setrlimit(RLIMIT_FSIZE, &r) != 0)
				_exit(126);
		}
		execvp(argv[0], argv.data());
		_exit(127);
	}
	return pid;
}

// An exit code, or minus the signal that ended the process.
int
statusof(int st)
{
	return WIFEXITED(st) ? WEXITSTATUS(st) : -WTERMSIG(st);
}

int
reap(int pid)
{
	int st;
	while (waitpid(pid, &st, 0) < 0)
		if (errno != EINTR)
			fail("waitpid");
	return statusof(st);
}

void
writefile(const fs::path &p, const std::string &bytes)
{
	std::ofstream o(p, std::ios::binary);
	o << bytes;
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

Scratch::Scratch()
{
	std::string tmpl = (fs::temp_directory_path() / "framewright.XXXXXX").string();
	if (!mkdtemp(tmpl.data()))
		fail("mkdtemp");
	root_ = tmpl;
	work_ = root_ / "work";
	fs::create_directory(work_);
}

Scratch::~Scratch()
{
	std::error_code ec;
	fs::remove_all(root_, ec);
}

Outcome
Scratch::run(const std::string &input, const How &how) const
{
	return exec(command, input, how);
}

Outcome
Scratch::exec(const std::vector<std::string> &cmd, const std::string &input, const How &how) const
{
	std::vector<std::string> words = how.wrap;
	words.insert(words.end(), cmd.begin(), cmd.end());
	words.insert(words.end(), how.args.begin(), how.args.end());

	writefile(root_ / "stdin", input);
	int in = how.closed ? -1 : open((root_ / "stdin").c_str(), O_RDONLY | O_CLOEXEC);
	// A pipe, not a file, so that a file size limit leaves the console alone.
	int out[2];
	if ((!how.closed && in < 0) || pipe2(out, O_CLOEXEC) != 0)
		fail("open");
	int pid = spawn(words, work_, in, out[1], how.fsize);
	if (in >= 0)
		close(in);
	close(out[1]);
	Outcome o;
	char buf[65536];
	ssize_t n;
	while ((n = read(out[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
		if (n > 0)
			o.out.append(buf, static_cast<size_t>(n));
	close(out[0]);
	o.status = reap(pid);
	return o;
}

std::map<std::string, std::string>
Scratch::files() const
{
	std::map<std::string, std::string> m;
	for (auto &e : fs::directory_iterator(work_))
		if (e.is_regular_file())
			m[e.path().filename().string()] = readfile(e.path());
	return m;
}

Session::Session(const fs::path &dir)
{
	int to[2], from[2];
	if (pipe2(to, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC) != 0)
		fail("pipe");
	// A program that stops reading must not kill the test with SIGPIPE.
	std::signal(SIGPIPE, SIG_IGN);
	pid_ = spawn(command, dir, to[0], from[1]);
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
		kill(pid_, SIGKILL);
		reap(pid_);
	}
}

namespace
{

std::chrono::steady_clock::time_point
deadline(int timeout_ms)
{
	return std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
}

// Milliseconds until end, never negative.
int
left(std::chrono::steady_clock::time_point end)
{
	auto ms =
	    std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
	return ms.count() > 0 ? static_cast<int>(ms.count()) : 0;
}

} // namespace

// Waits up to timeout_ms for output and takes what has come; false on a
// timeout or at the end of the output.
bool
Session::readsome(int timeout_ms)
{
	if (timeout_ms <= 0)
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
	auto end = deadline(timeout_ms);
	while (out_.size() < text.size() || out_.compare(out_.size() - text.size(), text.size(), text) != 0)
		if (!readsome(left(end)))
			return false;
	return true;
}

void
Session::send(const std::string &text)
{
	if (write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
		fail("write");
}

Outcome
Session::finish(int timeout_ms)
{
	close(in_);
	in_ = -1;
	auto end = deadline(timeout_ms);
	while (readsome(left(end)))
		;
	Outcome o;
	int st;
	pid_t r;
	while ((r = waitpid(pid_, &st, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
		usleep(1000);
	if (r == pid_) {
		o.status = statusof(st);
	} else {
		kill(pid_, SIGKILL); // hung: stop it, and say so in the status
		o.status = reap(pid_);
	}
	pid_ = -1;
	o.out = out_;
	return o;
}

} // namespace fwtest
