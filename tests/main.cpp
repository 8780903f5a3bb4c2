// Test driver: the gtest flags, then this driver's own options, then the
// program under test, for example
//   framewright_e2e --gtest_brief=1 /path/to/framewright
//   framewright_e2e --tier=windows --wrap=wine --offers=crlf-console,pipes
//           --deadline=30 --env=WINEPREFIX=/tmp/wine framewright.exe
//
//   --tier=NAME            the name used in skip messages
//   --wrap=WORD            a word before the program (repeat for more)
//   --rest=WORD            a word of what runs the program and then the next
//                          reader of its input (repeat; default: sh -c)
//   --features=FILE        every feature a tier may offer, a line each:
//                          its name, a colon, and what it is
//   --offers=F,F,...       the features this platform offers
//   --names=WORD           a word of the command that prints the name a file
//                          gets there (repeat); without it, its own
//   --deadline=S           seconds a run may take; --long-deadline=S for the
//                          cases that write the whole range
//   --scratch=DIR          where runs get their directories
//   --wine=PATH --logargs=PATH   wine for its cmd, and a stand-in tracer
//                          built for Windows, for the tests that run a batch
//   --dosbox=PATH --logargs-com=PATH   dosbox-run for DOSBox's shell, and
//                          the stand-in built for DOS
//   --env=NAME=VALUE       a variable for every process the tests start
//
// The stand-ins built for a tier are in the tests/ folder of the program's
// build, with the program's file name extension.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "run.h"

namespace
{

// The value of --name=value, or nullptr if opt is not that option.
const char *
value(const std::string &opt, const char *name)
{
	std::string prefix = std::string("--") + name + "=";
	return opt.rfind(prefix, 0) == 0 ? opt.c_str() + prefix.size() : nullptr;
}

} // namespace

int
main(int argc, char **argv)
{
	testing::InitGoogleTest(&argc, argv);
	fwtest::Tier &t = fwtest::tier;
	t.scratch = std::filesystem::temp_directory_path() / "framewright-tests";
	int i = 1;
	bool ownrest = false;
	for (; i < argc && std::string(argv[i]).rfind("--", 0) == 0; i++) {
		std::string opt = argv[i];
		const char *v;
		if (opt == "--")
			break;
		if ((v = value(opt, "tier")))
			t.name = v;
		else if ((v = value(opt, "wrap")))
			t.wrap.emplace_back(v);
		else if ((v = value(opt, "rest"))) {
			if (!ownrest)
				t.rest.clear();
			ownrest = true;
			t.rest.emplace_back(v);
		} else if ((v = value(opt, "offers"))) {
			std::istringstream s(v);
			std::string f;
			while (std::getline(s, f, ','))
				if (!f.empty())
					t.offers.insert(f);
		} else if ((v = value(opt, "features"))) {
			std::ifstream in(v);
			for (std::string line; std::getline(in, line);) {
				std::size_t colon = line.find(": ");
				if (colon != std::string::npos)
					t.features[line.substr(0, colon)] = line.substr(colon + 2);
			}
			if (t.features.empty()) {
				std::fprintf(stderr, "no features in %s\n", v);
				return 2;
			}
		} else if ((v = value(opt, "names")))
			t.names.emplace_back(v);
		else if ((v = value(opt, "deadline")))
			t.deadline = std::atoi(v);
		else if ((v = value(opt, "long-deadline")))
			t.longdeadline = std::atoi(v);
		else if ((v = value(opt, "scratch")))
			t.scratch = v;
		else if ((v = value(opt, "wine")))
			fwtest::wine = v;
		else if ((v = value(opt, "logargs")))
			fwtest::logargs = v;
		else if ((v = value(opt, "dosbox")))
			fwtest::dosbox = v;
		else if ((v = value(opt, "logargs-com")))
			fwtest::logargscom = v;
		else if ((v = value(opt, "env")) && std::string(v).find('=') != std::string::npos) {
			std::string nv = v;
			setenv(nv.substr(0, nv.find('=')).c_str(), nv.substr(nv.find('=') + 1).c_str(), 1);
		} else {
			std::fprintf(stderr, "unknown option %s\n", argv[i]);
			return 2;
		}
		t.argv.push_back(opt);
	}
	if (i < argc && std::string(argv[i]) == "--")
		i++;
	// The program runs in a directory of its own.
	if (i < argc) {
		t.program = argv[i++];
		if (t.program.find('/') != std::string::npos)
			t.program = std::filesystem::absolute(t.program).string();
	}
	if (i < argc) {
		std::fprintf(stderr, "one program only: %s is one too many\n", argv[i]);
		return 2;
	}
	// A program that stops reading must not kill the driver; spawn() gives
	// the programs it starts the default back.
	std::signal(SIGPIPE, SIG_IGN);
	fwtest::clearstale();
	return RUN_ALL_TESTS();
}
