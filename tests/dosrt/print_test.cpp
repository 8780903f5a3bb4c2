// The formatter that reads its format as the program is built, against
// the host's snprintf and the run-time formatter, over formats of every
// piece it makes inline and values at every edge: the bytes and the count.
// A literal format it cannot take must come out as the run-time one does.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "../../platform/dos/print.h"
#include "bytes.h"
#include "fakesys.h"

// Some formats here are handed, on purpose, arguments they do not take,
// and a null %s, to see the run-time formatter's answer to them.
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wunknown-warning-option"
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
#pragma GCC diagnostic ignored "-Wformat-overflow"

namespace
{

// Runs put on a fresh file and compares what it wrote, and the count it
// returned, with the host's bytes for the same format and arguments and
// with the run-time formatter's.
template <typename Put, typename... A>
void
compare(const char *fmt, Put put, A... a)
{
	dosrt::File *f = fakedos::fresh();
	int count = put(f, a...);
	std::string got = fakedos::kept(f);
	std::string what = std::string("\"") + fwtest::visible(fmt) + "\"";
	EXPECT_TRUE(fwtest::same(what + " against the host", fakedos::host(fmt, a...).bytes, got));
	EXPECT_EQ(count, static_cast<int>(got.size())) << what;
	int runtime = -1;
	EXPECT_TRUE(fwtest::same(what + " against vformat", fakedos::formatted(&runtime, fmt, a...), got));
	EXPECT_EQ(count, runtime) << what;
}

// A format and its arguments, through the compile-time formatter.
#define BUILT(fmt)                                                                                           \
	fmt, [](dosrt::File *f, auto... a) { return dosrt::print::format(f, FW_FORMAT(fmt), a...); }

const short kShorts[] = {0,    1,   -1,   7,     -5,   9,     10,    -10,   99,     100,
                         -100, 999, 1000, -1000, 9999, 10000, -9999, 32767, -32768, -32767};
const int kInts[] = {0, -1, 99999, -100000, INT_MAX, INT_MIN, INT_MIN + 1};
const char *const kStrings[] = {"", "a", "Vividw -g 3 -r", "%d%s%n", "tab\there", nullptr};

template <typename Put>
void
numbers(const char *fmt, Put put)
{
	for (short v : kShorts)
		compare(fmt, put, v);
	for (int v : kInts)
		compare(fmt, put, v);
	compare(fmt, put, static_cast<signed char>(-7));
}

template <typename Put>
void
strings(const char *fmt, Put put)
{
	for (const char *s : kStrings)
		if (s != nullptr || fakedos::host(fmt, s).bytes == fakedos::formatted(nullptr, fmt, s))
			compare(fmt, put, s);
}

TEST(Built, LiteralTextAndPercentSigns)
{
	compare(BUILT(""));
	compare(BUILT("x"));
	compare(BUILT("ab"));
	compare(BUILT("abc"));
	compare(BUILT("abcd"));
	compare(BUILT("abcde"));
	compare(BUILT("\nWelcome to Framewright, by the Framewright authors."));
	compare(BUILT("%%"));
	compare(BUILT("100%% of it%%"));
	compare(BUILT("%%%%x"));
}

TEST(Built, NumbersInEveryFieldAtEveryEdge)
{
	numbers(BUILT("%d"));
	numbers(BUILT("%04d"));
	numbers(BUILT("%4d"));
	numbers(BUILT("%-4d|"));
	numbers(BUILT("%06d"));
	numbers(BUILT("%-06d|"));
	numbers(BUILT("%0-6d|"));
	numbers(BUILT("%1d"));
	numbers(BUILT("%8d"));
	numbers(BUILT("%08d"));
	numbers(BUILT("%9d"));
	numbers(BUILT("%012d"));
	numbers(BUILT("%-12d|"));
	numbers(BUILT("%0d"));
	numbers(BUILT("x%04dy"));
	numbers(BUILT("%%%d%%"));
}

TEST(Built, StringsInEveryField)
{
	strings(BUILT("%s"));
	strings(BUILT("[%s]"));
	strings(BUILT("%6s"));
	strings(BUILT("%-6s|"));
	strings(BUILT("%1s"));
	strings(BUILT("%20s"));
	strings(BUILT("%999s"));
	strings(BUILT("%06s"));
}

TEST(Built, TheFrameLines)
{
	for (short n : kShorts) {
		compare(BUILT("%s %s%04d"), "Vividw -g 3 -r", "CIRB", n);
		compare(BUILT("\n%s %s%04d"), "  Vividw  ", "", n);
	}
	compare(BUILT("\n%s"), "DTA *.TGA /ff /r8 /s50 /obobyohed.fli");
	compare(BUILT("%s%s"), " ", "LOGARGS");
}

// Every frame a batch can hold, in one file: every pair of digits the
// divisions look up, every count of digits and both signs.
TEST(Built, EveryFrameNumber)
{
	dosrt::File *f = fakedos::fresh();
	std::string want;
	for (int v = -32768; v <= 32767; v++) {
		auto n = static_cast<short>(v);
		dosrt::print::format(f, FW_FORMAT("\n%s %s%04d"), "Vividw", "CIRB", n);
		want += fakedos::host("\n%s %s%04d", "Vividw", "CIRB", n).bytes;
	}
	EXPECT_TRUE(fwtest::same("frames -32768 to 32767", want, fakedos::kept(f)));
}

// Values of type V, one call each into one file, against the host's bytes.
template <typename V, typename Put>
void
series(const std::string &what, const char *fmt, Put put, const std::vector<V> &values)
{
	dosrt::File *f = fakedos::fresh();
	std::string want;
	for (V v : values) {
		put(f, v);
		want += fakedos::host(fmt, v).bytes;
	}
	EXPECT_TRUE(fwtest::same(std::string(fmt) + " " + what, want, fakedos::kept(f)));
}

// The values from one to another.
template <typename V = short, typename Put>
void
run(const char *fmt, Put put, int from, int to)
{
	std::vector<V> values;
	for (int v = from; v <= to; v++)
		values.push_back(static_cast<V>(v));
	series("from " + std::to_string(from) + " to " + std::to_string(to), fmt, put, values);
}

// A 16-bit number's field is the last one's with its last digit changed,
// where only that digit differs: every field kind and width a kept field
// holds, through each change of digit count, either way across zero, and
// values out of order in the same ten and far from the last.
template <typename Put>
void
steps(const char *fmt, Put put)
{
	const int runs[][2] = {{-32768, -32750}, {-10011, -9989}, {-1011, -989}, {-111, -89},   {-21, 21},
	                       {89, 111},        {989, 1011},     {9989, 10011}, {32750, 32767}};
	for (auto &r : runs)
		run(fmt, put, r[0], r[1]);
	series<short>("out of order", fmt, put, {17, 13, 19, 10, 17, -13, -17, -10,    -19,   -11, 5,
	                                         0,  -5, -1, 1,  0,  -9,  9,   -32768, 32767, 16});
}

TEST(Built, NumbersStepInTheirKeptFields)
{
	steps(BUILT("%d"));
	steps(BUILT("%1d"));
	steps(BUILT("%4d"));
	steps(BUILT("%5d"));
	steps(BUILT("%6d"));
	steps(BUILT("%7d"));
	steps(BUILT("%8d"));
	steps(BUILT("%04d"));
	steps(BUILT("%05d"));
	steps(BUILT("%06d"));
	steps(BUILT("%08d"));
	steps(BUILT("%-4d|"));
	steps(BUILT("%-5d|"));
	steps(BUILT("%-6d|"));
	steps(BUILT("%-8d|"));
	run<unsigned short>(BUILT("%d"), 65520, 65535);
	run<unsigned short>(BUILT("%-6d|"), 65520, 65535);
	run<signed char>(BUILT("%04d"), -128, 127);
}

// Numbers of one field kind in one call: each its own field.
TEST(Built, NumbersOfOneKindInOneCall)
{
	for (short n : kShorts) {
		compare(BUILT("%d,%d"), n, static_cast<short>(n + 1));
		compare(BUILT("%04d %04d %04d"), n, static_cast<short>(7), static_cast<short>(n - 1));
	}
}

// Two calls whose fields are of one kind, in turn: the field each finds
// kept is the other's.
TEST(Built, TwoCallsOfOneFieldKindInTurn)
{
	dosrt::File *f = fakedos::fresh();
	std::string want;
	for (short v = -15; v <= 15; v++) {
		dosrt::print::format(f, FW_FORMAT("\n%s %s%04d"), "Vividw", "CIRB", v);
		dosrt::print::format(f, FW_FORMAT("<%04d>"), static_cast<short>(v + 3));
		want += fakedos::host("\n%s %s%04d", "Vividw", "CIRB", v).bytes;
		want += fakedos::host("<%04d>", static_cast<short>(v + 3)).bytes;
	}
	EXPECT_TRUE(fwtest::same("two calls in turn", want, fakedos::kept(f)));
}

// A call where the stream's buffer has each of left's bytes of room, or
// is one past full (-1): what reaches DOS must be what printf writes, in
// the stream's text or binary form.
template <typename Put, typename... A>
void
leaving(std::initializer_list<int> left, const char *fmt, Put put, A... a)
{
	struct {
		const char *what;
		unsigned size;
		const char *mode; // of the file, or nullptr for the console
	} const streams[] = {{"the console", dosrt::kOutBuf, nullptr}, {"a text file", dosrt::kFileBuf, "w"}};
	for (auto &st : streams)
		for (int room : left) {
			auto fill = static_cast<unsigned>(static_cast<int>(st.size) - room);
			auto &w = fakedos::reset();
			dosrt::File *f = st.mode != nullptr ? dosrt::open("F", st.mode) : dosrt::out();
			std::string before(fill, 'x');
			dosrt::fprintf(f, "%s", before.c_str());
			put(f, a...);
			EXPECT_LE(f->pos, f->size) << fmt << " wrote past the buffer after " << fill;
			EXPECT_EQ(st.mode != nullptr ? dosrt::close(f) : dosrt::flush(f), 0);
			EXPECT_TRUE(fwtest::same(std::string(fmt) + " into " + st.what + " after " +
			                             std::to_string(fill),
			                         before + fwtest::crlf(fakedos::host(fmt, a...).bytes),
			                         st.mode != nullptr ? w.files["F"] : w.console));
		}
}

// Each inline piece where the buffer is one short of full, full, and one
// past.
template <typename Put, typename... A>
void
edges(const char *fmt, Put put, A... a)
{
	leaving({5, 4, 3, 2, 1, 0, -1}, fmt, put, a...);
}

TEST(Built, EveryPieceAtEveryBufferEdge)
{
	edges(BUILT("a"));
	edges(BUILT("\n\n"));
	edges(BUILT("ab\n"));
	edges(BUILT("abcd"));
	edges(BUILT("abcde"));
	edges(BUILT("%%"));
	edges(BUILT("%s"), "Vividw");
	edges(BUILT("%6s|"), "ab");
	edges(BUILT("%-6s|"), "ab");
	for (short n : {static_cast<short>(5), static_cast<short>(-5), static_cast<short>(-32768)}) {
		edges(BUILT("%04d"), n);
		edges(BUILT("%-6d|"), n);
		edges(BUILT("%8d"), n);
	}
	edges(BUILT("\n%s %s%04d"), "Vividw -g 3 -r", "CIRB", static_cast<short>(7));
}

// A call's one check counts every byte it may store: a %% as the % it
// prints, and an int's sign and ten digits.  Here the room left lies on
// either side of that count, where a count one short would take the
// buffer for roomy enough.
TEST(Built, TheRoomOfAPercentSignAndTheLongestInt)
{
	leaving({14, 13, 12, 11}, BUILT("%s%%%d|"), "", INT_MIN);
	leaving({14, 13, 12, 11}, BUILT("%d%%|"), INT_MIN);
}

// A line is stored whole where the buffer has room for the most it can
// take, and put a piece at a time where even a drained buffer has not:
// strings and fields about as long as each buffer, and longer.
TEST(Built, LinesAsLongAsTheBufferAndLonger)
{
	// The most "\n%s %s%04d" takes beyond its first string: its two bytes
	// of text, the prefix's four, and the eight a kept field is stored in.
	constexpr unsigned kRest = 1 + 1 + 4 + 8;
	for (unsigned size : {dosrt::kOutBuf, dosrt::kFileBuf})
		for (unsigned n : {size - kRest - 1, size - kRest, size - kRest + 1, 2 * size + 3}) {
			std::string trace(n, 'v');
			edges(BUILT("\n%s %s%04d"), trace.c_str(), "CIRB", static_cast<short>(-7));
		}
	edges(BUILT("%999s|"), "ab");
	edges(BUILT("%-999s|%d"), "ab", 5);
	edges(BUILT("%999d|"), 5);
	edges(BUILT("%-999d|"), static_cast<short>(-5));
}

// Which formats, with which arguments, the compile-time formatter takes
// itself: a format it should take and hands on costs a line its speed,
// one it takes and should not is printed wrong.
TEST(Built, TakesItsOwnFormatsAndNoOthers)
{
	using dosrt::print::takes;
	EXPECT_TRUE(takes<>("", 0));
	EXPECT_TRUE(takes<>("100%% of it%%", 0));
	EXPECT_TRUE((takes<char *, const char *, short>("\n%s %s%04d", 0)));
	EXPECT_TRUE((takes<int, char, unsigned char, signed char, unsigned short>("%d%5d%-3d%0d%-05d", 0)));
	EXPECT_TRUE((takes<const char *>("%%%-999s%%", 0)));
	EXPECT_FALSE(takes<int>("", 0)) << "an argument left over";
	EXPECT_FALSE((takes<int, int>("%d", 0))) << "an argument left over";
	EXPECT_FALSE(takes<>("%d", 0)) << "a conversion without its argument";
	EXPECT_FALSE(takes<const char *>("%d", 0));
	EXPECT_FALSE(takes<int>("%s", 0));
	EXPECT_FALSE(takes<unsigned>("%d", 0));
	EXPECT_FALSE(takes<long long>("%d", 0));
	EXPECT_FALSE(takes<bool>("%d", 0));
	EXPECT_FALSE(takes<int>("%1234d", 0));
	EXPECT_FALSE(takes<int>("%x", 0));
	EXPECT_FALSE(takes<int>("%+d", 0));
	EXPECT_FALSE(takes<int>("%5.2d", 0));
	EXPECT_FALSE(takes<>("end %", 0));
}

// Runs put and compares what it wrote with the run-time formatter alone.
template <typename Put, typename... A>
void
asruntime(const char *fmt, Put put, A... a)
{
	dosrt::File *f = fakedos::fresh();
	int count = put(f, a...);
	std::string got = fakedos::kept(f);
	int want = -1;
	EXPECT_TRUE(fwtest::same(fmt, fakedos::formatted(&want, fmt, a...), got));
	EXPECT_EQ(count, want) << fmt;
}

// What the compile-time formatter cannot take goes whole to the run-time
// one, which writes the rest as it stands at a conversion it lacks.
TEST(Built, AnyOtherFormatAsTheRuntimeWritesIt)
{
	asruntime(BUILT("%x %d"), 5, 6);
	asruntime(BUILT("%d %x %d"), 5, 6, 7);
	asruntime(BUILT("%5.2f|%d"), 5, 6);
	asruntime(BUILT("%ld %d"), 5, 6);
	asruntime(BUILT("%+d|%d"), 5, 6);
	asruntime(BUILT("%1234d|%d"), 5, 6);
	asruntime(BUILT("end %"), 5);
	// An argument of another type than its conversion's.
	asruntime(BUILT("%d|%s"), 5u, "x");
	asruntime(BUILT("%s|%d"), "x", 'c');
}

} // namespace
