// A stand-in for the DOS function calls, for testing the DOS runtime on the
// host: files in memory, and faults on demand.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "../../platform/dos/rt.h"
#include "../../platform/dos/sys.h"

namespace fakedos
{

struct Handle {
	std::string name; // "" for the console's
	std::string *data;
	long pos = 0;
	int info = 0; // the device information word: 0 for a file
};

// The device information words of the console (its input and output
// bits) and of NUL.
constexpr int kConsole = dosrt::sys::kDevice | 0x03;
constexpr int kNulDevice = dosrt::sys::kDevice | dosrt::sys::kNul;
// The first handle DOS gives a file: 0 to 4 are open for every program.
constexpr int kFirstFile = 5;

struct World {
	std::string input;   // what handle 0 reads
	std::string console; // what handle 1 got
	std::map<std::string, std::string> files;
	unsigned readmax = 1u << 16;       // most bytes one read returns
	int failread = -1;                 // the read of handle 0 that fails
	std::string after;                 // what handle 0 gives after its first read of nothing, as a
	                                   // device may
	bool failseek = false;             // seeks fail
	std::vector<unsigned> writes;      // the size of each write to a file
	std::vector<std::string> calls;    // "read 0", "write 1", ... in order
	int shortwrite = -1;               // the write to a file that is cut short (disk full)
	int failwrite = -1;                // the write to a file that fails
	int lostwrite = -1;                // the write to a file that is lost, though DOS says it took it,
	                                   // as DOSBox loses a buffered one on a full disk
	long disk = -1;                    // bytes a file may reach before the disk is full, or -1
	bool whole = false;                // a write that does not fit whole takes nothing, as MS-DOS's
	bool failclose = false;            // closing a file fails
	bool refuse = false;               // create fails
	unsigned memory = dosrt::kFileBuf; // what the block holds beyond the program's need
	std::vector<std::string> created;  // the names create was asked for, in order
	std::map<int, Handle> handles;
};

// Resets the world and the runtime's streams; standard input is a
// device with that information word, where one is given.
World &reset(int input = 0);
World &world();

// A fresh binary file, after a reset, and what it holds once closed.
dosrt::File *fresh();
std::string kept(dosrt::File *f);

// What the runtime formats, written to a fresh binary file; *count, when
// given, gets what the formatter returned.  The formats come from tables
// and from the fuzzer's bytes, on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
template <typename... Args>
std::string
formatted(int *count, const char *fmt, Args... args)
{
	dosrt::File *f = fresh();
	int n = dosrt::fprintf(f, fmt, args...);
	if (count != nullptr)
		*count = n;
	return kept(f);
}

// What a formatter made of a format: the bytes and the count it returned.
struct Printed {
	std::string bytes;
	int count;
	bool operator==(const Printed &o) const { return bytes == o.bytes && count == o.count; }
};

inline std::ostream &
operator<<(std::ostream &o, const Printed &p)
{
	return o << '"' << p.bytes << "\" (" << p.count << ")";
}

// The oracle every formatter test holds the runtime to: what the host's
// printf makes of the same format.
inline Printed
host(const char *fmt, ...)
{
	std::va_list ap, again;
	va_start(ap, fmt);
	va_copy(again, ap);
	int n = std::vsnprintf(nullptr, 0, fmt, ap);
	va_end(ap);
	std::vector<char> buf(n < 0 ? 1 : static_cast<std::size_t>(n) + 1);
	if (n >= 0)
		std::vsnprintf(buf.data(), buf.size(), fmt, again);
	va_end(again);
	return {n < 0 ? "" : std::string(buf.data(), static_cast<std::size_t>(n)), n};
}
#pragma GCC diagnostic pop

} // namespace fakedos
