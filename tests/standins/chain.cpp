// Stand-in, on DOS, for MEM /D where a DOS has no MEM: writes DOS's chain
// of memory blocks to FILE, a block a line (its segment, owner and size
// in paragraphs, and whether it is the last).
//
//   CHAIN FILE
//
// Ends with 0, or 250 where FILE cannot be written.
#include <cstdio>

#include "farmem.h"

namespace
{

// The chain of memory blocks, from the first, which 52h's list of lists
// names in the word before it: each block's header is a paragraph, M, or
// Z for the last, then its owner and its size.
bool
chain(const char *file)
{
	unsigned short ax = 0x5200, bx, es;
	asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %%dx\n\tpopw %%es"
	             : "+a"(ax), "=b"(bx), "=d"(es)
	             :
	             : "cc", "memory");
	std::FILE *f = std::fopen(file, "w");
	if (f == nullptr)
		return false;
	auto mcb = peek(es, static_cast<unsigned short>(bx - 2));
	for (int n = 0; n < 100; n++) {
		unsigned type = peek(mcb, 0) & 0xff;
		unsigned short owner = peek(mcb, 1), size = peek(mcb, 3);
		std::fprintf(f, "%d %d %d %d\n", mcb, owner, size, type == 'Z' ? 1 : 0);
		if (type != 'M')
			break;
		mcb = static_cast<unsigned short>(mcb + size + 1);
	}
	return std::fclose(f) == 0;
}

} // namespace

int
main(int argc, char **argv)
{
	return argc == 2 && chain(argv[1]) ? 0 : 250;
}
