// Stand-in for a program right but for one byte: runs the real program,
// named by FW_REAL, with the same input and output, then changes one byte
// of RUN.BAT, FW_WRONG_AT bytes before its end.
#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

int
main()
{
	const char *real = std::getenv("FW_REAL");
	const char *at = std::getenv("FW_WRONG_AT");
	char *end = nullptr;
	long back = at == nullptr ? 0 : -std::strtol(at, &end, 10);
	if (real == nullptr || back >= 0 || *end != '\0')
		return 2;
	pid_t pid = fork();
	if (pid == 0) {
		execl(real, real, static_cast<char *>(nullptr));
		_exit(127);
	}
	int st = 0;
	if (pid < 0 || waitpid(pid, &st, 0) != pid)
		return 2;
	std::FILE *f = std::fopen("RUN.BAT", "r+b");
	if (f != nullptr && std::fseek(f, back, SEEK_END) == 0) {
		int c = std::getc(f);
		std::fseek(f, back, SEEK_END);
		std::putc(c ^ 1, f);
		std::fclose(f);
	}
	return WIFEXITED(st) ? WEXITSTATUS(st) : 2;
}
