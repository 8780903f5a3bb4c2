// The tier: its file read, its features asked, its stand-ins and names (tier.h).
#include "tier.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "bytes.h"

namespace fs = std::filesystem;

namespace fwtest
{

// One object shared by the whole process: load() fills it, and console() reads it, so before a
// load console() returns its text unchanged.
Tier tier;

namespace
{

// The key and value of a tier file's line, split at its first space.
bool
keyvalue(const std::string &line, std::string &key, std::string &value)
{
	// Only the first space splits, so a value may hold spaces itself: "wrap a b" gives the key
	// "wrap" and the value "a b". An empty line has no space and fails.
	std::size_t space = line.find(' ');
	if (space == std::string::npos)
		return false;
	key = line.substr(0, space);
	value = line.substr(space + 1);
	return true;
}

} // namespace

bool
setvar(const std::string &assignment)
{
	std::size_t eq = assignment.find('=');
	// The value may contain further equals signs, as only the first one splits. An empty name
	// makes setenv fail, and a variable already set is overwritten.
	return eq != std::string::npos &&
	       setenv(assignment.substr(0, eq).c_str(), assignment.substr(eq + 1).c_str(), 1) == 0;
}

int
seconds(const std::string &text)
{
	char *end = nullptr;
	long n = std::strtol(text.c_str(), &end, 10);
	// The whole text must be consumed, so "" and "10s" give 0, as do zero, negative numbers and
	// anything from 86400 up. An overflowing number is clamped by strtol and falls to the same
	// upper bound.
	return end != text.c_str() && *end == '\0' && n > 0 && n < 86400 ? static_cast<int>(n) : 0;
}

std::string
Tier::load(const fs::path &file)
{
	std::ifstream in(file);
	if (!in)
		return "no tier file " + file.string() +
		       " (CMake writes one for each tier into the build's tests/)";
	// A list's values are appended; a fact is its last value.
	const std::map<std::string, std::vector<std::string> *> lists = {
	    {"wrap", &wrap}, {"names", &names}, {"rest", &rest}};
	const std::map<std::string, std::string *> texts = {{"name", &name}, {"program", &program}};
	const std::map<std::string, fs::path *> paths = {{"standins", &standins}, {"scratch", &scratch}};
	// A shell's facts: its feature, then a word or its stand-ins' folder.
	const std::map<std::string, void (*)(Tier &, const std::string &, const std::string &)> shellfacts = {
	    {"shell", [](Tier &t, const std::string &f, const std::string &v) { t.shells[f].push_back(v); }},
	    {"shell-standins",
	     [](Tier &t, const std::string &f, const std::string &v) { t.shellstandins[f] = v; }}};
	const std::map<std::string, int *> numbers = {
	    {"deadline", &deadline}, {"long-deadline", &longdeadline}, {"slow-start", &slowstart}};
	std::string key, value, feature, word;
	for (std::string line; std::getline(in, line);) {
		if (!keyvalue(line, key, value))
			return file.string() + ": a line without a key and a value: " + line;
		// The first matching key decides. A shell fact without a second space, a feature without
		// ": " and an env line that setvar() refuses all fall through to the error at the end.
		// Facts stored before a bad line stay stored.
		if (lists.count(key) != 0)
			lists.at(key)->push_back(value);
		else if (texts.count(key) != 0)
			*texts.at(key) = value;
		else if (paths.count(key) != 0)
			*paths.at(key) = value;
		else if (numbers.count(key) != 0)
			*numbers.at(key) = seconds(value);
		else if (key == "offers")
			offers.insert(value);
		else if (shellfacts.count(key) != 0 && keyvalue(value, feature, word))
			shellfacts.at(key)(*this, feature, word);
		else if (key == "feature" && value.find(": ") != std::string::npos)
			features[value.substr(0, value.find(": "))] = value.substr(value.find(": ") + 2);
		else if (key != "env" || !setvar(value))
			return file.string() + ": an unknown line: " + line;
	}
	// A deadline that seconds() could not read is 0 by now, so it is reported like an absent one.
	if (name.empty() || program.empty() || features.empty() || deadline <= 0 || longdeadline <= 0)
		return file.string() + " lacks its name, program, features or deadlines";
	return "";
}

std::vector<std::string>
Tier::command() const
{
	std::vector<std::string> c = wrap;
	c.push_back(program);
	return c;
}

fs::path
standin(const fs::path &dir, const std::string &ext, std::string which)
{
	// The extension is compared with its dot and in upper case: "logargs" with ".COM" becomes
	// LOGARGS.COM, while any other extension leaves the name's case alone.
	if (ext == ".COM")
		for (char &c : which)
			c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
	return dir / (which + ext);
}

fs::path
Tier::standin(const std::string &which) const
{
	// The qualified name is needed because the member hides the free function of the same name.
	return fwtest::standin(standins, fs::path(program).extension().string(), which);
}

std::string
Tier::lacks(const std::string &needs) const
{
	std::istringstream words(needs);
	std::string w;
	while (words >> w) {
		bool without = w[0] == '!';
		std::string feature = without ? w.substr(1) : w;
		auto f = features.find(feature);
		// A misspelt feature throws instead of quietly skipping the case; words after the first
		// unmet one are not looked at.
		if (f == features.end())
			throw std::logic_error("a case needs an unknown feature: " + feature);
		// Equality means unmet: "x" fails when has() is false, "!x" when it is true.
		if (has(feature) == without)
			return "the " + name + " tier " + (without ? "has " : "lacks ") + f->second;
	}
	return "";
}

std::string
console(const std::string &text)
{
	return tier.has("crlf-console") ? crlf(text) : text;
}

} // namespace fwtest
