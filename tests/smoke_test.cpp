#include <gtest/gtest.h>

#include "platform/script_host.h"
#include "shell/program.h"

TEST(Smoke, ProgramRuns) {
  pc::ScriptHost host;
  host.Run(ProgramMain);
  EXPECT_TRUE(host.ended);
  EXPECT_EQ(host.exitCode, 0);
}
