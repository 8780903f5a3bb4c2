// The console as a user at the keyboard meets it: each prompt shown before
// its answer is read, number reads that wait for a digit, what is left of
// the input for the next reader, and a reader that goes away.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bytes.h"
#include "dialogue.h"
#include "scratch.h"
#include "session.h"
#include "tier.h"

namespace fs = std::filesystem;
using fwtest::kDialogue;
using fwtest::kFinal;
using fwtest::kPrompts;
using fwtest::kTypicalBatch;
using fwtest::Scratch;
using fwtest::Session;
using fwtest::typical;

namespace
{

// The transcript up to and including the prompt of read i.
std::string
upto(int i)
{
	std::size_t at = 0;
	for (int k = 0; k <= i; k++)
		at = kDialogue.find(kPrompts[k], at) + std::string(kPrompts[k]).size();
	return kDialogue.substr(0, at);
}

// A user at the keyboard: each answer typed only once its prompt shows.
TEST(Console, EachPromptShowsBeforeItsAnswer)
{
	NEEDS("pipes");
	Scratch s;
	Session p(s.work());
	const std::string typed[] = {"RUN.BAT\n", "Vividw -g 3 -r\n", kFinal + "\n", "CIRB\n", "1\n", "3\n"};
	for (int i = 0; i < 6; i++) {
		ASSERT_TRUE(p.await(fwtest::console(kPrompts[i])))
		    << "prompt " << i << " did not arrive; got: " << p.out();
		EXPECT_EQ(p.out(), fwtest::console(upto(i)));
		if (i == 5) {
			EXPECT_FALSE(fs::exists(s.work() / "RUN.BAT")) << "file made before the last answer";
		}
		p.send(typed[i]);
	}
	fwtest::Outcome o = p.finish();
	ASSERT_TRUE(fwtest::bounded(o));
	EXPECT_EQ(o.status, 0);
	EXPECT_TRUE(fwtest::same("console", fwtest::console(kDialogue), o.out));
	EXPECT_TRUE(fwtest::samefiles({{"RUN.BAT", kTypicalBatch}}, s.files()));
}

// A blank line does not answer a number question; a second number on the
// line answers the next one without waiting for more input.
TEST(Console, NumberReadsWaitForADigitButNotForALine)
{
	NEEDS("pipes");
	Scratch s;
	Session p(s.work());
	p.send(typical("RUN.BAT", ""));
	ASSERT_TRUE(p.await(fwtest::console(kPrompts[4]))) << p.out();
	p.send("\n\n");
	EXPECT_FALSE(p.await(fwtest::console(kPrompts[5]), 300))
	    << "a blank line ended the wait for the first frame";
	p.send("  2 3\n");
	ASSERT_TRUE(p.await(fwtest::console(kDialogue))) << p.out();
	fwtest::Outcome o = p.finish();
	ASSERT_TRUE(fwtest::bounded(o));
	EXPECT_EQ(o.status, 0);
	EXPECT_TRUE(fwtest::samefiles(
	    {{"RUN.BAT", "Vividw -g 3 -r CIRB0002\r\nVividw -g 3 -r CIRB0003\r\n" + kFinal}}, s.files()));
}

// What follows the last answer stays on a seekable input for the next
// reader, in the platform's own text: CR LF where the console has it.
TEST(Console, LeftoverInputStaysInPlace)
{
	NEEDS("shared-stdin");
	Scratch s;
	std::vector<std::string> cmd = fwtest::tier.rest;
	for (auto &w : fwtest::tier.command())
		cmd.push_back(w);
	fwtest::Outcome o =
	    s.exec(cmd, fwtest::console(typical("RUN.BAT", "1\n3\nthe rest\nof the input\n")));
	ASSERT_TRUE(fwtest::bounded(o));
	EXPECT_EQ(o.status, 0);
	EXPECT_TRUE(
	    fwtest::same("what the next reader got", fwtest::console("\nthe rest\nof the input\n"), o.out));
}

// A reader that goes before the last answer costs the console, not the
// batch: the batch is written and the status says so.
TEST(Console, ReaderGoneBeforeTheEnd)
{
	NEEDS("pipes");
	Scratch s;
	Session p(s.work());
	p.send(typical("RUN.BAT", "1\n"));
	ASSERT_TRUE(p.await(fwtest::console(kPrompts[5]))) << p.out();
	p.hangup();
	p.send("3\n");
	fwtest::Outcome o = p.finish();
	ASSERT_TRUE(fwtest::bounded(o));
	EXPECT_EQ(o.status, 0);
	EXPECT_TRUE(fwtest::samefiles({{"RUN.BAT", kTypicalBatch}}, s.files()));
}

} // namespace
