// Stand-in, on DOS, for a program that leaves a FAT disk spoilt, as a
// shell's redirection once did to the batch: two handles on one file,
// the second of which empties and refills it and is closed first, so that
// the first one's close writes its stale size and first cluster back.
// A DOS without SHARE, FreeDOS among them, leaves a size that its cluster
// chain disagrees with; it proves that freedos-run's check finds one.
#include "../../platform/dos/sys.h"

int
main()
{
	namespace sys = dosrt::sys;
	static char block[4096];
	int stale = sys::create("SPOILT.TXT");
	if (stale < 0 || sys::write(stale, block, 700) != 700 || sys::commit(stale) < 0)
		return 1;
	int fresh = sys::create("SPOILT.TXT");
	for (int i = 0; i < 20; i++)
		if (fresh < 0 || sys::write(fresh, block, sizeof block) != static_cast<int>(sizeof block))
			return 1;
	return sys::close(fresh) == 0 && sys::close(stale) == 0 ? 0 : 1;
}
