// The message box a desktop start shows at a run-time error: when, and what it says: what failed
// in words and where, the report, where the drawing is and how to take it back.
#include "hosts/window/error_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "os/current_folder.h"
#include "os/system_paths.h"
#include "pc/dos.h"
#include "pc/folder_checks.h"
#include "pc/runtime.h"
#include "tests/test_support.h"

namespace {

using pc::FileStep;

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

// Each kind of step, and each error the I/O check gives, in words; no words for an end that is no
// file step's.
TEST(ErrorBox, WhatFailedInWords) {
  const struct {
    int code;
    FileStep step;
    const char* device;
    const char* want;
  } cases[] = {
      {3, FileStep::kCheckNewFolder, "",
       "The folder P cannot be made: a part of its path is missing or is a file."},
      {5, FileStep::kCheckFolder, "", "The folder P cannot be written in: access denied."},
      {5, FileStep::kMakeFolder, "", "The folder P cannot be made: access denied."},
      {150, FileStep::kCheckFolder, "",
       "The folder P cannot be written in: the disk is "
       "write-protected."},
      {101, FileStep::kWrite, "", "The car P cannot be saved: the disk is full."},
      {101, FileStep::kClose, "", "The car P cannot be saved: the disk is full."},
      {5, FileStep::kCreate, "CON",
       "The car P cannot be saved: CON is a name Windows keeps for a device, with any "
       "extension."},
      {160, FileStep::kCreate, "", "The car P cannot be saved: the disk failed while writing."},
      {100, FileStep::kRead, "",
       "The car file P cannot be read: it is shorter than a car (450 "
       "bytes)."},
      {2, FileStep::kOpen, "", "The car file P cannot be read: it is not there."},
      {4, FileStep::kOpen, "", "The car file P cannot be read: too many files are open."},
      {161, FileStep::kRead, "", "The car file P cannot be read: the disk failed while reading."},
      {162, FileStep::kClose, "", "The car P cannot be saved: the disk failed."},
      {152, FileStep::kOpen, "", "The car file P cannot be read: the drive is not ready."},
      // Not the file step's doing: the heap, the graphics library, an unknown code; no step.
      {203, FileStep::kOpen, "", ""},
      {1, FileStep::kCreate, "", ""},
      {7, FileStep::kCreate, "", ""},
      {5, FileStep::kNone, "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(pc::FailureWords(c.code, c.step, "P", c.device), c.want) << c.code;
  EXPECT_EQ(pc::FailureWords(5, FileStep::kCreate, "", ""), "");
}

// The DOS services note each step they begin: the one that ended the program is the last, on the
// path made absolute from the current folder, as the box says it.
class ErrorBoxSteps : public test::MachineTest {
 protected:
  test::TempFolder folder;
  test::InFolder in{folder.path()};
};

TEST_F(ErrorBoxSteps, TheStepThatFailedIsTheLastTheDosServicesBegan) {
  const std::string here = os::CurrentFolder();
  test::WriteFileBytes("cars", {1});  // a file holds the folder's name
  EXPECT_EQ(EndCode([] { CheckFolderCanBeMade("cars"); }), 3);
  EXPECT_EQ(pc::LastFileStep().step, FileStep::kCheckNewFolder);
  EXPECT_EQ(pc::LastFileStep().dosPath, "cars");
  EXPECT_EQ(pc::FailureWordsNow(3), "The folder " + os::PathForPeople(here + "/cars") +
                                        " cannot be made: a part of its path is missing or is "
                                        "a file.");
  std::filesystem::remove("cars");
  std::filesystem::create_directory("cars");
  File<std::array<uint8_t, 5>> car;
  Assign(car, "cars\\GONE.mat");
  FileMode = 0;
  EXPECT_EQ(EndCode([&] { Reset(car); }), 2);
  EXPECT_EQ(pc::FailureWordsNow(2), "The car file " + os::PathForPeople(here + "/cars/GONE.mat") +
                                        " cannot be read: it is not there.");
#ifdef _WIN32
  Assign(car, "cars\\con.mat");
  EXPECT_EQ(EndCode([&] { Rewrite(car); }), 5);
  EXPECT_EQ(pc::FailureWordsNow(5), "The car " + os::PathForPeople(here + "/cars/con.mat") +
                                        " cannot be saved: CON is a name Windows keeps for a "
                                        "device, with any extension.");
#endif
}

// The report stays whole; the words come before it, how to take the drawing back after it, and
// the paths read as the system shows them.
TEST(ErrorBox, TheWordsTheReportAndTheWayBack) {
  EXPECT_EQ(pc::ErrorBoxText(true, 101, "Runtime error 101 at 1A2B:0050.\r\n",
                             "quardovin: the drawing was kept in /r/CAR-20261224-011500.mat\n",
                             "The car /c/cars/CAR.mat cannot be saved: the disk is full.", true),
            "The car /c/cars/CAR.mat cannot be saved: the disk is full.\n\nRuntime error 101 at "
            "1A2B:0050.\n\nThe drawing was kept in /r/CAR-20261224-011500.mat\nTo take it back, "
            "copy that file into a folder cars under a name of up to 8 letters and digits, then "
            "choose \"Modify existing cars\".");
  // Kept by the journal, not in a file: no way back to tell yet.
  EXPECT_EQ(pc::ErrorBoxText(true, 5, "Runtime error 005 at 1A2B:0050.\r\n", "", "W.", false),
            "W.\n\nRuntime error 005 at 1A2B:0050.");
  EXPECT_EQ(pc::ErrorBoxText(false, 5, "Runtime error 005 at 1A2B:0050.\r\n", "", "W.", true),
            std::nullopt);
}

// Paths inside a sentence, in brackets or before its punctuation, as the system shows them.
TEST(ErrorBox, PathsInTextAsPeopleReadThem) {
#ifdef _WIN32
  EXPECT_EQ(pc::PathsForPeople("kept in C:/u/rescue/A.mat (not in C:/x: gone), or D:/y;\nnext"),
            "kept in C:\\u\\rescue\\A.mat (not in C:\\x: gone), or D:\\y;\nnext");
#else
  EXPECT_EQ(pc::PathsForPeople("kept in /u/rescue/A.mat (not in /x: gone), or /y;\nnext"),
            "kept in /u/rescue/A.mat (not in /x: gone), or /y;\nnext");
#endif
  EXPECT_EQ(pc::PathsForPeople("and/or cars/X.mat stay"), "and/or cars/X.mat stay");
  EXPECT_EQ(pc::PathsForPeople(""), "");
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
       "Runtime error 101 at\n1A2B:0050.\n\nThe drawing was kept "
       "in\n/home/someone/.local/share/\n"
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
