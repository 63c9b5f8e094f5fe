// The message box a desktop start shows at a run-time error: when, and what it says.
#include "hosts/window/error_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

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

// The box's lines: at spaces within the width, a path broken after its separators and never
// losing a character, the lines and blank lines it had kept.
TEST(ErrorBox, ItsTextIsBrokenIntoLinesThatFitTheScreen) {
  const struct {
    const char* text;
    size_t columns;
    const char* want;
  } cases[] = {
      {"short", 30, "short"},
      {"", 30, ""},
      {"one two three four", 9, "one two\nthree\nfour"},
      {"exactly9c next", 9, "exactly9c\nnext"},
      {"Runtime error 101 at 1A2B:0050.\n\nThe drawing was kept in "
       "/home/someone/.local/share/quardovin/rescue/CAR-20261224-011500.mat",
       30,
       "Runtime error 101 at\n1A2B:0050.\n\nThe drawing was kept in\n/home/someone/.local/share/\n"
       "quardovin/rescue/\nCAR-20261224-011500.mat"},
      // A path that fits goes to a line of its own, whole.
      {"kept in /run/user/0/quardovin/A-1.mat, in memory", 30,
       "kept in\n/run/user/0/quardovin/A-1.mat,\nin memory"},
      // Windows' separators, and a word with none, cut where the line ends.
      {"C:\\Users\\someone\\AppData\\Local", 12, "C:\\Users\\\nsomeone\\\nAppData\\\nLocal"},
      {"abcdefghijklmnopqrstuvwxyz", 10, "abcdefghij\nklmnopqrst\nuvwxyz"},
      {"/leading", 4, "/lea\nding"},
      {"no width", 0, "no width"},
  };
  for (const auto& c : cases) {
    const std::string wrapped = pc::WrapBoxText(c.text, c.columns);
    EXPECT_EQ(wrapped, c.want) << c.text;
    // Nothing lost: the characters are the text's, spaces at the breaks aside.
    std::string kept, source;
    for (char ch : wrapped)
      if (ch != '\n' && ch != ' ') kept += ch;
    for (char ch : std::string_view(c.text))
      if (ch != '\n' && ch != ' ') source += ch;
    EXPECT_EQ(kept, source) << c.text;
    for (size_t start = 0; c.columns > 0 && start <= wrapped.size();) {
      const size_t end = std::min(wrapped.find('\n', start), wrapped.size());
      EXPECT_LE(end - start, c.columns) << c.text;
      start = end + 1;
    }
  }
}

TEST(ErrorBox, ItsWidthIsTwoThirdsOfTheScreenWithinReason) {
  const struct {
    int screenWidth;
    size_t columns;
  } cases[] = {{1920, 80}, {1200, 80}, {1080, 80}, {960, 80},
               {900, 75},  {640, 53},  {320, 30},  {0, 30}};
  for (const auto& c : cases) EXPECT_EQ(pc::BoxColumns(c.screenWidth), c.columns) << c.screenWidth;
}

}  // namespace
