#include <gtest/gtest.h>

#include "tests/test_support.h"

TEST(Smoke, ProgramRunsInChild) {
  test::TempFolder folder;
  auto result = test::RunScenario(folder.path(), [](pc::ScriptHost&) {});
  EXPECT_FALSE(result.childCrashed);
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 0);
}
