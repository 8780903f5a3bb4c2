// What the DOS stand-ins need beyond the program's own runtime: their
// command line as argc and argv, and fopen's append mode.  Linked into
// the stand-ins only, each in the place of the runtime's weak default.
#include <cstdio>

#include "../../platform/dos/sys.h"

namespace
{

// The words of the command tail, which DOS keeps at 80h in the program's
// segment: a length byte, then the text, ending in CR.
char tail[128];
char program[] = "";
char *words[17];

} // namespace

extern "C" void
fw_args(int *argc, char ***argv)
{
	const auto *psp = reinterpret_cast<const unsigned char *>(0x80);
	for (unsigned i = 0; i < psp[0] && i < 127; i++)
		tail[i] = static_cast<char>(psp[1 + i]);
	int n = 0;
	words[n++] = program;
	for (char *p = tail; *p != '\0' && n < 16;) {
		while (*p == ' ' || *p == '\t')
			*p++ = '\0';
		if (*p == '\0')
			break;
		words[n++] = p;
		while (*p != '\0' && *p != ' ' && *p != '\t')
			p++;
	}
	*argc = n;
	*argv = words;
}

// "a" and "ab" open the file at its end, or create it; "w" and "wb" as
// the runtime's own.
int
dosrt::openhandle(const char *name, const char *mode, unsigned long *end)
{
	*end = 0;
	if (mode[0] == 'a') {
		int handle = sys::call(0x3d01, 0, 0, sys::near(name)); // 3Dh: open for writing
		if (handle >= 0) {
			long at = sys::seek(handle, 0, SEEK_END);
			if (at < 0) {
				sys::close(handle);
				return -1;
			}
			*end = static_cast<unsigned long>(at);
			return handle;
		}
	}
	return mode[0] == 'a' || mode[0] == 'w' ? sys::create(name) : -1;
}
