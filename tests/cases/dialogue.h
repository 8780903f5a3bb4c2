// The program's dialogue and the batches it writes, as the cases expect
// them: what a run prints, the answers that drive it, and the batch bytes
// built from the answers without the program's own formatting.
#pragma once

#include <string>

namespace fwtest
{

// The whole console output of a run: the answers are never echoed, so every
// run that gets as far as the file prints exactly this.
inline const std::string kDialogue = "\nWelcome to Framewright, by the Framewright authors."
                                     "\nPlease use this program to help your art."
                                     "\nCopyright (c) 2026 the Framewright authors."
                                     "\n\nPlease input your file prefix name now."
                                     "\nPlease note, only four characters please."
                                     "\nWhat is the bat to be called?(include the .bat)\n"
                                     "\n\nNow, I need the name and command options"
                                     " you want for your tracer.(ie. Vividw -g 3 -r"
                                     "\nName and commands:"
                                     "\nPlease type in any final processing commands now\n"
                                     "(ie. DTA *.TGA /ff /r8 /s50 /obobyohed.fli)\n"
                                     "Commands:"
                                     "\nNow I need the begining four characters of your trace files"
                                     "\n(ie. CIRB for CIRB0001.V - CIRB0002.V)"
                                     "\n\nFilename:"
                                     "\nNow the first and last frames in the animation you want run."
                                     "\nFirst frame:"
                                     "\nLast frame:"
                                     "\n\n";

// What each of the six reads waits behind, in order.
inline const char *const kPrompts[] = {
    "(include the .bat)\n", "Name and commands:", "Commands:", "\n\nFilename:", "First frame:", "Last frame:",
};

// "/n" is a slash and an n: no line break.
inline const std::string kNoOpen = kDialogue + "Unable to open file./n";

inline const std::string kTrace = "Vividw -g 3 -r";
inline const std::string kFinal = "DTA *.TGA /ff /r8 /s50 /obobyohed.fli";
inline const std::string kTypicalBatch = "Vividw -g 3 -r CIRB0001\r\n"
                                         "Vividw -g 3 -r CIRB0002\r\n"
                                         "Vividw -g 3 -r CIRB0003\r\n" +
                                         kFinal;

// The four line answers, one line each, then the rest as given.
inline std::string
answers(const std::string &bat, const std::string &trace, const std::string &final, const std::string &prefix,
        const std::string &rest)
{
	return bat + "\n" + trace + "\n" + final + "\n" + prefix + "\n" + rest;
}

inline std::string
typical(const std::string &bat, const std::string &rest)
{
	return answers(bat, kTrace, kFinal, "CIRB", rest);
}

// Frame number as a four-place decimal with the sign among the places,
// built without printf so that it checks the program's formatting.
inline std::string
pad4(long n)
{
	std::string digits = std::to_string(n < 0 ? -n : n);
	std::size_t width = n < 0 ? 3 : 4;
	if (digits.size() < width)
		digits.insert(0, width - digits.size(), '0');
	return (n < 0 ? "-" : "") + digits;
}

inline std::string
batch(const std::string &trace, const std::string &prefix, long from, long to, const std::string &final)
{
	std::string s;
	for (long n = from; n <= to || n == from; n++)
		s += trace + " " + prefix + pad4(n) + "\r\n";
	return s + final;
}

// The batch of the whole range, the largest there is.
inline std::string
wholebatch()
{
	return batch(kTrace, "CIRB", -32768, 32767, kFinal);
}

} // namespace fwtest
