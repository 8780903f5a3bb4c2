// Test driver: the gtest flags, then this driver's own options, then the
// command that starts the program under test, for example
//   framewright_e2e --gtest_brief=1 /path/to/framewright
//   framewright_e2e --env=WINEPREFIX=/tmp/wine --windows --wine=/usr/bin/wine
//           --standin=logargs.exe wine framewright.exe
// --env=NAME=VALUE sets a variable for every process the tests start;
// --windows says the program is a Windows build; --wine and --standin give
// what the command-interpreter tests need.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "run.h"

int
main(int argc, char **argv)
{
	testing::InitGoogleTest(&argc, argv);
	int i = 1;
	for (; i < argc && std::string(argv[i]).rfind("--", 0) == 0; i++) {
		std::string opt = argv[i];
		if (opt == "--windows")
			fwtest::windows = true;
		else if (opt.rfind("--wine=", 0) == 0)
			fwtest::wine = opt.substr(7);
		else if (opt.rfind("--standin=", 0) == 0)
			fwtest::standin = opt.substr(10);
		else if (opt.rfind("--env=", 0) == 0 && opt.find('=', 6) != std::string::npos)
			setenv(opt.substr(6, opt.find('=', 6) - 6).c_str(),
			       opt.substr(opt.find('=', 6) + 1).c_str(), 1);
		else {
			std::fprintf(stderr, "unknown option %s\n", argv[i]);
			return 2;
		}
	}
	fwtest::command.assign(argv + i, argv + argc);
	return RUN_ALL_TESTS();
}
