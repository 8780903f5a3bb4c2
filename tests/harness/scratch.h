// The scratch folders: a fresh directory for each test under the tier's
// scratch folder, gone with the test, and what killed drivers left
// cleared when the next one starts.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "process.h"

namespace fwtest
{

// A directory for one test, removed again with the object.  The program
// runs in work(); its input is kept beside it, so that work() holds
// nothing but what the program made there.
class Scratch
{
public:
	Scratch();
	~Scratch();
	Scratch(const Scratch &) = delete;
	Scratch &operator=(const Scratch &) = delete;

	const std::filesystem::path &work() const { return work_; }
	const std::filesystem::path &root() const { return root_; }

	// Runs the program under test.
	Outcome run(const std::string &input, const How &how = {}) const;
	// Runs any command the same way; a deadline of 0 is the tier's.
	Outcome exec(const std::vector<std::string> &cmd, const std::string &input, const How &how = {},
	             int deadline_s = 0) const;

	// Every regular file in work(), name to contents.
	std::map<std::string, std::string> files() const;

private:
	std::filesystem::path root_, work_;
};

// Removes what earlier drivers, since killed, left under the scratch folder.
void clearstale();

std::string readfile(const std::filesystem::path &p);

// The name a file the program is told to create gets on the tier's disk:
// its own, or what the tier's names command says (DOS's 8.3, upper case).
std::string ondisk(const std::string &name);

} // namespace fwtest
