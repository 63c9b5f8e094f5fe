// quardovin's command line as a table: every option in each of its spellings, and every kind of
// bad input with its one line.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using Action = CommandLine::Action;
using Screen = pc::WindowOptions::Screen;

TEST(CommandLine, TakesEveryOptionInEachOfItsSpellings) {
  const struct {
    std::vector<std::string_view> words;
    Screen screen;
    int scale;
    bool fromDesktop;
    const char* directory;  // null: none given
  } cases[] = {
      {{}, Screen::kRemembered, 0, false, nullptr},
      {{"--fullscreen"}, Screen::kFullscreen, 0, false, nullptr},
      {{"--fu"}, Screen::kFullscreen, 0, false, nullptr},
      {{"--window"}, Screen::kWindow, 0, false, nullptr},
      {{"--w"}, Screen::kWindow, 0, false, nullptr},
      {{"--fullscreen", "--window"}, Screen::kWindow, 0, false, nullptr},  // the last one holds
      {{"--scale", "1"}, Screen::kRemembered, 1, false, nullptr},
      {{"--scale=8"}, Screen::kRemembered, 8, false, nullptr},
      {{"--sc", "3"}, Screen::kRemembered, 3, false, nullptr},
      {{"--s=2", "--scale", "5"}, Screen::kRemembered, 5, false, nullptr},
      {{"--from-desktop"}, Screen::kRemembered, 0, true, nullptr},
      {{"--fr"}, Screen::kRemembered, 0, true, nullptr},
      {{"-C", "cars dir"}, Screen::kRemembered, 0, false, "cars dir"},
      {{"-Cthere"}, Screen::kRemembered, 0, false, "there"},
      {{"--directory", "a"}, Screen::kRemembered, 0, false, "a"},
      {{"--directory=a=b"}, Screen::kRemembered, 0, false, "a=b"},
      {{"--d", "-C"}, Screen::kRemembered, 0, false, "-C"},  // a value may look like an option
      {{"-C", ""}, Screen::kRemembered, 0, false, ""},
      {{"--window", "--scale", "2", "-C", "x", "--from-desktop"}, Screen::kWindow, 2, true, "x"},
  };
  for (const auto& c : cases) {
    std::string shown;
    // Appended piece by piece: GCC 12 at -O3 takes "literal" + string for an overlapping copy.
    for (auto word : c.words) shown.append("[").append(word).append("]");
    SCOPED_TRACE(shown);
    const CommandLine line = ParseCommandLine(c.words);
    EXPECT_EQ(line.action, Action::kRun) << line.error;
    EXPECT_EQ(line.window.screen, c.screen);
    EXPECT_EQ(line.window.scale, c.scale);
    EXPECT_EQ(line.window.fromDesktop, c.fromDesktop);
    EXPECT_EQ(line.directory.has_value(), c.directory != nullptr);
    if (c.directory != nullptr && line.directory) {
      EXPECT_EQ(*line.directory, c.directory);
    }
    EXPECT_EQ(line.error, "");
  }
}

// What each command line opens on a 1280 x 1024 desktop after a run that ended in full screen
// (its window 900 x 700): --scale N is a window of N times 640 x 480, as the help says, unless
// --fullscreen is given too.
TEST(CommandLine, TheWindowOpensAsTheCommandLineSaysOverARememberedFullScreen) {
  const pc::WindowSettings full{900, 700, true};
  const struct {
    std::vector<std::string_view> words;
    pc::WindowStart want;
  } cases[] = {
      {{}, {900, 700, true}},
      {{"--scale", "2"}, {1280, 960, false}},
      {{"--scale=1"}, {640, 480, false}},
      {{"--sc", "3", "-C", "x"}, {1920, 1440, false}},
      {{"--window"}, {900, 700, false}},
      {{"--fullscreen"}, {900, 700, true}},
      {{"--fullscreen", "--scale", "2"}, {1280, 960, true}},
      {{"--scale", "2", "--fullscreen"}, {1280, 960, true}},
      {{"--fullscreen", "--scale", "2", "--window"}, {1280, 960, false}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (auto word : c.words) shown.append("[").append(word).append("]");
    SCOPED_TRACE(shown);
    const CommandLine line = ParseCommandLine(c.words);
    ASSERT_EQ(line.action, Action::kRun) << line.error;
    EXPECT_EQ(pc::ChooseWindowStart(line.window, full, 1280, 1024), c.want);
  }
}

TEST(CommandLine, HelpAndVersionEndTheReadingWhereTheyStand) {
  const struct {
    std::vector<std::string_view> words;
    Action action;
  } cases[] = {
      {{"--help"}, Action::kHelp},
      {{"--he"}, Action::kHelp},
      {{"--version"}, Action::kVersion},
      {{"--v"}, Action::kVersion},
      {{"--help", "--bogus", "stray"}, Action::kHelp},  // nothing after it is read
      {{"--window", "--version", "--scale"}, Action::kVersion},
      {{"--bogus", "--help"}, Action::kError},  // what stands before it still counts
      {{"--scale", "9", "--help"}, Action::kError},
      {{"stray", "--help"}, Action::kHelp},  // a stray word is refused only at the end
      {{"--", "--help"}, Action::kError},    // past "--" it is no option
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.words.front()));
    EXPECT_EQ(ParseCommandLine(c.words).action, c.action);
  }
}

TEST(CommandLine, EachBadInputHasItsOwnLine) {
  const struct {
    std::vector<std::string_view> words;
    const char* error;
  } cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1"}, "unknown option '--bogus=1'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-xC"}, "unknown option '-x'"},
      {{"---window"}, "unknown option '---window'"},
      {{"--"}, ""},  // nothing after it: no error at all
      {{"--f"}, "ambiguous option '--f': it could be --fullscreen --from-desktop"},
      {{"--scale"}, "option '--scale' needs a value"},
      {{"--sc"}, "option '--sc' needs a value"},
      {{"--directory"}, "option '--directory' needs a value"},
      {{"-C"}, "option '-C' needs a value"},
      {{"--help=1"}, "option '--help' takes no value"},
      {{"--window="}, "option '--window' takes no value"},
      {{"--scale", "0"}, "the scale must be a whole number from 1 to 8, not '0'"},
      {{"--scale", "9"}, "the scale must be a whole number from 1 to 8, not '9'"},
      {{"--scale", "two"}, "the scale must be a whole number from 1 to 8, not 'two'"},
      {{"--scale=3x"}, "the scale must be a whole number from 1 to 8, not '3x'"},
      {{"--scale="}, "the scale must be a whole number from 1 to 8, not ''"},
      {{"--scale", "-1"}, "the scale must be a whole number from 1 to 8, not '-1'"},
      {{"--scale", " 2"}, "the scale must be a whole number from 1 to 8, not ' 2'"},
      {{"a-file.mat"}, "unexpected argument 'a-file.mat'"},
      {{"-"}, "unexpected argument '-'"},
      {{"one", "two"}, "unexpected argument 'one'"},
      {{"stray", "--bogus"}, "unknown option '--bogus'"},  // an option's fault is told first
      {{"--", "--window"}, "unexpected argument '--window'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.words.front()));
    const CommandLine line = ParseCommandLine(c.words);
    EXPECT_EQ(line.error, c.error);
    EXPECT_EQ(line.action, *c.error != '\0' ? Action::kError : Action::kRun);
  }
}

}  // namespace
