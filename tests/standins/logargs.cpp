// Stand-in for a tracer: appends its arguments, joined by single spaces, as
// one line to ARGS.LOG in the current directory, so a test can see exactly
// what a command interpreter made of each line of a batch file.
#include <cstdio>

int
main(int argc, char **argv)
{
	std::FILE *log = std::fopen("ARGS.LOG", "ab");
	if (log == nullptr)
		return 1;
	for (int i = 1; i < argc; i++)
		std::fprintf(log, "%s%s", i > 1 ? " " : "", argv[i]);
	std::fprintf(log, "\n");
	return std::fclose(log) == 0 ? 0 : 1;
}
