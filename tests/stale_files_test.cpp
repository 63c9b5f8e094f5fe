// The clean-up at start of the hidden files that killed processes of the program left behind.
#include "os/stale_files.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "os/atomic_file.h"
#include "os/process.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(StaleFiles, OnlyTheProgramsOwnHiddenNamesCount) {
  struct Case {
    const char* name;
    const char* machine;
    long pid;
  } cases[] = {
      // Older names, which name no machine.
      {".quardovin-1234-1.tmp", "", 1234},
      {".quardovin-77-12.probe", "", 77},
      {".quardovin-1234-1.bak", "", 0},
      {".quardovin-1234.tmp", "", 0},
      {".quardovin--1.tmp", "", 0},
      {".quardovin-0-1.tmp", "", 0},
      {".quardovin-012-1.tmp", "", 0},
      {".quardovin-12-x.tmp", "", 0},
      {".quardovin-99999999999999999999-1.tmp", "", 0},
      {".quardovin-12-1.tmp.old", "", 0},
      {"quardovin-12-1.tmp", "", 0},
      {".other-12-1.tmp", "", 0},
      {"CAR1.MAT", "", 0},
      // Names with the machine that made them, which may hold dashes and dots, or be digits.
      {".quardovin-pc1-1234-1.tmp", "pc1", 1234},
      {".quardovin-my-laptop.lan-77-12.probe", "my-laptop.lan", 77},
      {".quardovin-5-1234-1.tmp", "5", 1234},
      {".quardovin-pc1-1234-1.bak", "", 0},
      {".quardovin--1234-1.tmp", "", 0},
      {".quardovin-pc1-0-1.tmp", "", 0},
      {".quardovin-pc1-1234-01.tmp", "", 0},
      {".quardovin-pc 1-1234-1.tmp", "", 0},  // no name MachineTag makes
      {".quardovin-pc1-99999999999999999999-1.tmp", "", 0},
  };
  for (const Case& c : cases) {
    const os::HiddenFileMaker maker = os::HiddenFileMakerOf(c.name);
    EXPECT_EQ(maker.pid, c.pid) << c.name;
    EXPECT_EQ(maker.machine, c.pid != 0 ? c.machine : "") << c.name;
  }
}

TEST(StaleFiles, TheMachinesNameAsFileNamesCarryIt) {
  EXPECT_EQ(os::MachineTagOf("pc1"), "pc1");
  EXPECT_EQ(os::MachineTagOf("my-laptop.lan"), "my-laptop.lan");
  EXPECT_EQ(os::MachineTagOf("a b/c\\d:e"), "a_b_c_d_e");
  EXPECT_EQ(os::MachineTagOf(""), "localhost");
  EXPECT_EQ(os::MachineTagOf(std::string(100, 'x')), std::string(64, 'x'));
  // This machine's own, in the hidden names this process makes.
  const std::string tag = os::MachineTag();
  EXPECT_EQ(os::MachineTagOf(tag), tag);
  const os::HiddenFileMaker maker = os::HiddenFileMakerOf(os::HiddenName("tmp"));
  EXPECT_EQ(maker.machine, tag);
  EXPECT_EQ(maker.pid, os::ProcessId());
}

TEST(StaleFiles, AFileOfAProcessThatIsGoneGoesOneOfALiveProcessStays) {
  test::TempFolder folder;
  const long dead = test::EndedProcessId();
  auto running = std::make_unique<test::LiveProcess>();
  const long live = running->pid();
  const std::string here = os::MachineTag();
  const auto hidden = [](const std::string& machine, long pid, int n, const char* kind) {
    return ".quardovin-" + (machine.empty() ? "" : machine + "-") + std::to_string(pid) + "-" +
           std::to_string(n) + "." + kind;
  };
  // An older name of a dead process goes as before, and so does one of this machine's.
  const std::string deadTmp = hidden("", dead, 1, "tmp");
  const std::string deadProbe = hidden("", dead, 2, "probe");
  const std::string deadHere = hidden(here, dead, 7, "tmp");
  const std::string deadProbeHere = hidden(here, dead, 8, "probe");
  const std::string liveTmp = hidden("", live, 1, "tmp");
  const std::string liveHere = hidden(here, live, 9, "tmp");
  const std::string ownTmp = hidden(here, os::ProcessId(), 1, "tmp");
  const std::string deadFolder = hidden("", dead, 3, "tmp");
  const std::string deadLink = hidden(here, dead, 4, "tmp");
  const std::string othersTmp = hidden(here, dead, 5, "tmp");
  const std::string unlike = hidden(here, dead, 6, "bak");
  // Another machine sharing the folder (NFS, a bind mount): its process of that number is not
  // this machine's to look for, and may be in the middle of its save.
  const std::string elsewhere = hidden(here + "-other", dead, 10, "tmp");
  for (const std::string& name : {deadTmp, deadProbe, deadHere, deadProbeHere, liveTmp, liveHere,
                                  ownTmp, othersTmp, unlike, elsewhere})
    test::WriteFileBytes(folder / name, {1, 2});
  fs::create_directory(folder / deadFolder);
#ifdef _WIN32  // no links under wine: a folder stands for what is no plain file
  fs::create_directory(folder / deadLink);
#else
  fs::create_symlink("CAR.MAT", folder / deadLink);
#endif
  test::WriteFileBytes(folder / "CAR.MAT", std::vector<uint8_t>(450, 3));
  // Another user's file of that name is theirs to keep (the tests run as root here, which may
  // give it away; as anyone else the file stays ours and the case is the dead process's). No
  // file is given away on Windows, where that takes a privilege.
#ifdef _WIN32
  const bool given = false;
#else
  const bool given = chown((folder / othersTmp).c_str(), getuid() + 4242, getgid()) == 0;
#endif

  EXPECT_EQ(os::RemoveStaleHiddenFiles(folder.path().string()), given ? 4 : 5);
  running.reset();
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    left.insert(entry.path().filename().string());
  std::set<std::string> want = {liveTmp,  liveHere, ownTmp,    deadFolder,
                                deadLink, unlike,   elsewhere, "CAR.MAT"};
  if (given) want.insert(othersTmp);
  EXPECT_EQ(left, want);
  EXPECT_EQ(test::ReadFileBytes(folder / "CAR.MAT"), std::vector<uint8_t>(450, 3));
  EXPECT_EQ(os::RemoveStaleHiddenFiles((folder / "missing").string()), 0);
}

}  // namespace
