// The stand-in DOS calls: files in memory, and faults on demand (fakesys.h).
#include "fakesys.h"

#include "../../platform/dos/sys.h"

#include <algorithm>
#include <cstdlib>

namespace fakedos
{

namespace
{
World w;
}

World &
world()
{
	return w;
}

World &
reset(int input)
{
	w = World{};
	w.handles[0] = {"", &w.input, 0, input};
	w.handles[1] = {"", &w.console, 0, kConsole};
	dosrt::init();
	return w;
}

dosrt::File *
fresh()
{
	reset();
	return dosrt::open("OUT", "wb");
}

std::string
kept(dosrt::File *f)
{
	dosrt::close(f);
	return w.files["OUT"];
}

} // namespace fakedos

namespace dosrt::sys
{

using fakedos::kFirstFile;
using fakedos::w;

namespace
{

// A new handle on f's file, where f stands: the lowest free one.
int
another(const fakedos::Handle &f)
{
	int h = kFirstFile;
	while (w.handles.count(h) != 0)
		h++;
	w.handles[h] = f;
	return h;
}

} // namespace

int
create(const char *name)
{
	w.created.emplace_back(name);
	if (w.refuse)
		return -1;
	w.files[name].clear();
	return another({name, &w.files[name], 0});
}

int
open(const char *name)
{
	if (w.files.count(name) == 0)
		return -1;
	return another({name, &w.files[name], 0});
}

int
dup(int h)
{
	return w.handles.count(h) != 0 ? another(w.handles.at(h)) : -1;
}

// Two handles on one file: one file's bytes, not the console's.
bool
samefile(int a, int b)
{
	return w.handles.count(a) != 0 && w.handles.count(b) != 0 && !w.handles.at(a).name.empty() &&
	       w.handles.at(a).data == w.handles.at(b).data;
}

int
close(int h)
{
	if (w.handles.erase(h) == 0)
		return -1;
	return h >= kFirstFile && w.failclose ? -1 : 0;
}

int
read(int h, void *buf, unsigned n)
{
	w.calls.push_back("read " + std::to_string(h));
	fakedos::Handle &f = w.handles.at(h);
	if (h == 0 && w.failread >= 0 && w.failread-- == 0)
		return -1;
	if (f.info == fakedos::kNulDevice) {
		// As DOSBox's NUL: every read in full, with zeros.
		std::fill_n(static_cast<char *>(buf), n, '\0');
		return static_cast<int>(n);
	}
	long left = static_cast<long>(f.data->size()) - f.pos;
	unsigned k = n < w.readmax ? n : w.readmax;
	if (left < static_cast<long>(k))
		k = left > 0 ? static_cast<unsigned>(left) : 0;
	f.data->copy(static_cast<char *>(buf), k, static_cast<std::size_t>(f.pos));
	f.pos += k;
	if (h == 0 && k == 0 && !w.after.empty()) {
		// The device has more after all.
		f.data->append(w.after);
		w.after.clear();
	}
	return static_cast<int>(k);
}

int
write(int h, const void *buf, unsigned n)
{
	w.calls.push_back("write " + std::to_string(h));
	fakedos::Handle &f = w.handles.at(h);
	if (h >= kFirstFile) {
		int index = static_cast<int>(w.writes.size());
		w.writes.push_back(n);
		if (index == w.failwrite)
			return -1;
		if (index == w.shortwrite)
			n /= 2;
		if (index == w.lostwrite)
			return static_cast<int>(n);
		long room = w.disk < 0 ? static_cast<long>(n) : std::max(0L, w.disk - f.pos);
		if (n != 0 && room < static_cast<long>(n)) {
			n = w.whole ? 0 : static_cast<unsigned>(room);
			if (n == 0)
				return 0;
		}
	}
	if (n == 0) {
		// As DOS does: a write of nothing cuts the file where it stands.
		f.data->resize(static_cast<std::size_t>(f.pos));
		return 0;
	}
	f.data->replace(static_cast<std::size_t>(f.pos), n, static_cast<const char *>(buf), n);
	f.pos += n;
	return static_cast<int>(n);
}

long
seek(int h, long offset, int whence)
{
	fakedos::Handle &f = w.handles.at(h);
	if (w.failseek)
		return -1;
	long base = whence == 0 ? 0 : whence == 1 ? f.pos : static_cast<long>(f.data->size());
	if (base + offset < 0)
		return -1;
	f.pos = base + offset;
	return f.pos;
}

int
info(int h)
{
	return w.handles.count(h) != 0 ? w.handles.at(h).info : -1;
}

int
commit(int)
{
	return 0;
}

// As much of the block as the world gives, from a block of the most a
// .COM could have.
unsigned char *
spare(unsigned *n)
{
	static unsigned char block[0x10000];
	*n = fakedos::world().memory;
	return block;
}

void
exit(int status)
{
	std::exit(status);
}

} // namespace dosrt::sys
