// Formats as the DOS build's compiler takes them: every kind of literal
// format builds, and, with FW_NONLITERAL defined, a format that is not a
// literal is one error that says so (formats.cmake).
#include <cstdio>

const char *g = "x";

int
main()
{
	std::printf("text, %% and a line break\n");
	std::printf("%s %s%04d", "Vividw", "CIRB", 7);
	std::printf("%-12s|%5d|%012d", "a", -1, 32767);
	std::printf("%ld %u %x", 7L, 7U, 7U);
	std::fprintf(stdout, "%9999d", 1);
	std::fprintf(stdout, "\n%s", g);
#if FW_NONLITERAL
	std::printf(g);
#endif
	return 0;
}
