// The message box a desktop start shows at a run-time error: when, and what it says.
#include "hosts/window/error_box.h"

#include <gtest/gtest.h>

namespace {

TEST(ErrorBox, OnlyADesktopStartEndingByAnErrorShowsOne) {
  struct Case {
    bool fromDesktop;
    int code;
    const char* output;
    const char* rescue;
    std::optional<std::string> want;
  } cases[] = {
      {true, 101, "Runtime error 101 at 1A2B:0050.\r\n",
       "quardovin: the drawing was kept in /home/u/.local/share/quardovin/rescue/"
       "CAR-20261224-011500.mat\n",
       "Runtime error 101 at 1A2B:0050.\n\nThe drawing was kept in "
       "/home/u/.local/share/quardovin/rescue/CAR-20261224-011500.mat"},
      {true, 5, "Runtime error 005 at 1A2B:0050.\r\n",
       "quardovin: keeping the drawing failed too (/x: Not a directory)\n",
       "Runtime error 005 at 1A2B:0050.\n\nKeeping the drawing failed too (/x: Not a "
       "directory)"},
      // Before editing there is no drawing to keep: the report alone.
      {true, 3, "Runtime error 003 at 1A2B:0050.\r\n", "", "Runtime error 003 at 1A2B:0050."},
      {true, 1, "BGI Error: Graphics not initialized (use InitGraph)\r\n", "",
       "BGI Error: Graphics not initialized (use InitGraph)"},
      {true, 7, "", "", "The program ended with exit code 7."},
      // An end the program chose, or a start from a terminal or a test: no box.
      {true, 0, "", "", std::nullopt},
      {false, 101, "Runtime error 101 at 1A2B:0050.\r\n", "quardovin: the drawing was kept in /x\n",
       std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::ErrorBoxText(c.fromDesktop, c.code, c.output, c.rescue), c.want)
        << c.fromDesktop << " " << c.code << " " << c.output;
}

}  // namespace
