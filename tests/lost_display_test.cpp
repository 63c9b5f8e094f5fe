// A lost display ends the program as a closed window does: the line it writes, the exit code of
// a save that fails meanwhile, and a loss after the program's own end that closes nothing again.
#include "hosts/sdl/lost_display.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "hosts/script/script_host.h"
#include "os/file_faults.h"
#include "pc/runtime.h"
#include "program/shell/program.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(LostDisplay, TheLineSaysWhereTheCarWent) {
  EXPECT_EQ(pc::LostDisplayNote(0, ""),
            "quardovin: the display was lost; there was no car to save\n");
#ifdef _WIN32
  EXPECT_EQ(pc::LostDisplayNote(0, "C:/x/cars/CAR.mat"),
            "quardovin: the display was lost; the car was saved in C:/x/cars/CAR.mat\n");
#else
  EXPECT_EQ(pc::LostDisplayNote(0, "/x/cars/CAR.mat"),
            "quardovin: the display was lost; the car was saved in /x/cars/CAR.mat\n");
#endif
  EXPECT_EQ(pc::LostDisplayNote(101, "/x/cars/CAR.mat"),
            "quardovin: the display was lost, and saving the car failed\n");
}

#ifndef _WIN32  // an X display's loss; a Windows desktop is not lost under a running program
// How a child process that lost its display ended: its exit code (-1 when a signal ended it) and
// what it wrote on standard error.
struct Ended {
  int code = -1;
  std::string errors;
};

// Runs `run` in a child process in `folder`, its standard error kept; `run` must end the
// process.
Ended InChild(const fs::path& folder, const std::function<void()>& run) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) _exit(90);
    std::FILE* errors = std::fopen("errors", "w");
    if (errors == nullptr) _exit(91);
    dup2(fileno(errors), STDERR_FILENO);
    run();
    _exit(92);  // the loss did not end the process
  }
  int status = 0;
  waitpid(child, &status, 0);
  Ended ended;
  if (WIFEXITED(status)) ended.code = WEXITSTATUS(status);
  std::ifstream in(folder / "errors");
  std::stringstream text;
  text << in.rdbuf();
  ended.errors = text.str();
  fs::remove(folder / "errors");
  return ended;
}

// The host's end, as the window registers it: here it leaves the code it was given in a file.
void HostEnd(int code) {
  std::ofstream("host-end") << code;
}

// A new car with a painted cell, then `then` from inside a poll of the editor.
void InTheEditor(pc::ScriptHost& s, std::function<void()> then) {
  s.Enter().Keys("lost").Enter();
  s.Click(12 * 20 + 10, 469).Click(30, 30);
  s.Call(std::move(then));
}

TEST(LostDisplay, WhileTheSaveFailsItEndsWithTheSavesErrorAndSaysSo) {
  test::TempFolder folder;
  const Ended ended = InChild(folder.path(), [] {
    pc::AtLostDisplayEnd(HostEnd);
    pc::ScriptHost host;
    InTheEditor(host, [] {
      os::faults::Reset();
      os::faults::FailNextCall(os::Call::kFlush, ENOSPC);  // the disk is full
      pc::CloseForLostDisplay();
    });
    host.Run(ProgramMain);
  });
  EXPECT_EQ(ended.code, 101);
  EXPECT_TRUE(ended.errors.starts_with("quardovin: the drawing was kept in " +
                                       test::DataHome().string() + "/quardovin/rescue/LOST-"))
      << ended.errors;
  EXPECT_TRUE(
      ended.errors.ends_with("\nquardovin: the display was lost, and saving the car failed\n"))
      << ended.errors;
  EXPECT_FALSE(fs::exists(folder / "cars" / "LOST.mat"));
  EXPECT_EQ(test::ReadFileBytes(folder / "host-end"), (std::vector<uint8_t>{'1', '0', '1'}));
}

TEST(LostDisplay, InTheEditorTheCarIsSavedAndTheCodeIsZero) {
  test::TempFolder folder;
  const Ended ended = InChild(folder.path(), [] {
    pc::AtLostDisplayEnd(HostEnd);
    pc::ScriptHost host;
    InTheEditor(host, [] { pc::CloseForLostDisplay(); });
    host.Run(ProgramMain);
  });
  EXPECT_EQ(ended.code, 0);
  EXPECT_EQ(ended.errors, "quardovin: the display was lost; the car was saved in " +
                              fs::canonical(folder.path()).string() + "/cars/LOST.mat\n");
  EXPECT_EQ(test::ReadFileBytes(folder / "cars" / "LOST.mat").size(), 450u);
  EXPECT_EQ(test::ReadFileBytes(folder / "host-end"), (std::vector<uint8_t>{'0'}));
}

// The program has ended by itself (EXIT saved the car) when the display goes: the process ends
// with the program's code, and nothing is closed or saved again.
TEST(LostDisplay, RightAfterANormalEndNothingRunsAgain) {
  test::TempFolder folder;
  const Ended ended = InChild(folder.path(), [] {
    pc::ScriptHost host;
    InTheEditor(host, [] {});
    host.Click(619, 469);  // EXIT
    host.Run(ProgramMain);
    if (!host.ended || host.exitCode != 0) _exit(93);
    struct stat saved;
    if (stat("cars/LOST.mat", &saved) != 0) _exit(94);
    std::ofstream("saved") << saved.st_ino << " " << saved.st_mtim.tv_nsec;
    pc::ProgramEndedWith(0);
    pc::AtLostDisplayEnd(HostEnd);
    pc::CloseForLostDisplay();
  });
  EXPECT_EQ(ended.code, 0);
  EXPECT_EQ(ended.errors, "");
  EXPECT_FALSE(fs::exists(folder / "host-end")) << "the host's end ran again";
  struct stat after;
  ASSERT_EQ(stat((folder / "cars" / "LOST.mat").c_str(), &after), 0);
  std::ifstream in(folder / "saved");
  ino_t node = 0;
  long nanoseconds = 0;
  in >> node >> nanoseconds;
  EXPECT_EQ(after.st_ino, node) << "the car was saved again";
  EXPECT_EQ(after.st_mtim.tv_nsec, nanoseconds);
}

#endif

}  // namespace
