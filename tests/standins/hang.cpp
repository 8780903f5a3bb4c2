// Stand-in for a program that never ends: it greets the user, then waits
// for ever without reading a byte.
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

int
main()
{
	std::printf("\nWelcome to Framewright, by the Framewright authors.");
	std::fflush(stdout);
	for (;;) {
#ifdef _WIN32
		Sleep(1000);
#else
		sleep(1);
#endif
	}
}
