// Test driver: the gtest flags come first, then the command that starts the
// program under test, for example
//   framewright_e2e --gtest_brief=1 /path/to/framewright
#include <gtest/gtest.h>

#include "run.h"

int
main(int argc, char **argv)
{
	testing::InitGoogleTest(&argc, argv);
	fwtest::command.assign(argv + 1, argv + argc);
	return RUN_ALL_TESTS();
}
