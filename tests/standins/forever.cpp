// Stand-in for a program that never stops writing: batch lines for ever, to
// RUN.BAT, or to standard output when built with FW_TO_CONSOLE.  Write
// errors are ignored, as a careless loop would ignore them.
#include <cstdio>

#ifndef FW_TO_CONSOLE
#define FW_TO_CONSOLE 0
#endif

int
main()
{
	std::FILE *out = FW_TO_CONSOLE ? stdout : std::fopen("RUN.BAT", "wb");
	if (out == nullptr)
		return 1;
	for (unsigned long n = 0;; n++)
		std::fprintf(out, "Vividw -g 3 -r CIRB%04lu\r\n", n % 10000);
}
