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

#include "os/process.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(StaleFiles, OnlyTheProgramsOwnHiddenNamesCount) {
  struct Case {
    const char* name;
    long pid;
  } cases[] = {
      {".quardovin-1234-1.tmp", 1234},
      {".quardovin-77-12.probe", 77},
      {".quardovin-1234-1.bak", 0},
      {".quardovin-1234.tmp", 0},
      {".quardovin--1.tmp", 0},
      {".quardovin-0-1.tmp", 0},
      {".quardovin-012-1.tmp", 0},
      {".quardovin-12-x.tmp", 0},
      {".quardovin-99999999999999999999-1.tmp", 0},
      {".quardovin-12-1.tmp.old", 0},
      {"quardovin-12-1.tmp", 0},
      {".other-12-1.tmp", 0},
      {"CAR1.MAT", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(os::HiddenFileProcess(c.name), c.pid) << c.name;
}

TEST(StaleFiles, AFileOfAProcessThatIsGoneGoesOneOfALiveProcessStays) {
  test::TempFolder folder;
  const long dead = test::EndedProcessId();
  auto running = std::make_unique<test::LiveProcess>();
  const long live = running->pid();
  const std::string deadTmp = ".quardovin-" + std::to_string(dead) + "-1.tmp";
  const std::string deadProbe = ".quardovin-" + std::to_string(dead) + "-2.probe";
  const std::string liveTmp = ".quardovin-" + std::to_string(live) + "-1.tmp";
  const std::string ownTmp = ".quardovin-" + std::to_string(os::ProcessId()) + "-1.tmp";
  const std::string deadFolder = ".quardovin-" + std::to_string(dead) + "-3.tmp";
  const std::string deadLink = ".quardovin-" + std::to_string(dead) + "-4.tmp";
  const std::string othersTmp = ".quardovin-" + std::to_string(dead) + "-5.tmp";
  const std::string unlike = ".quardovin-" + std::to_string(dead) + "-6.bak";
  for (const std::string& name : {deadTmp, deadProbe, liveTmp, ownTmp, othersTmp, unlike})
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

  EXPECT_EQ(os::RemoveStaleHiddenFiles(folder.path().string()), given ? 2 : 3);
  running.reset();
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    left.insert(entry.path().filename().string());
  std::set<std::string> want = {liveTmp, ownTmp, deadFolder, deadLink, unlike, "CAR.MAT"};
  if (given) want.insert(othersTmp);
  EXPECT_EQ(left, want);
  EXPECT_EQ(test::ReadFileBytes(folder / "CAR.MAT"), std::vector<uint8_t>(450, 3));
  EXPECT_EQ(os::RemoveStaleHiddenFiles((folder / "missing").string()), 0);
}

}  // namespace
