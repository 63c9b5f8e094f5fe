// The whole program once, from the menu to EXIT, in a child process: the least a working build
// does.
#include <gtest/gtest.h>

#include "tests/test_support.h"

TEST(Smoke, ProgramRunsInChild) {
  test::TempFolder folder;
  // The menu names a new car; the editor waits for clicks until EXIT.
  auto result = test::RunScenario(folder.path(), [](pc::ScriptHost& host) {
    host.Enter().Keys("smoke").Enter().Move(620, 470).Click(620, 470);
  });
  EXPECT_FALSE(result.childCrashed);
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 0);
}
