// The start's clean-up: every folder the program writes in is swept, and nothing it reads to find
// them can hold the start up.
#include "hosts/window/leftovers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> AsSet(const std::vector<std::string>& folders) {
  return {folders.begin(), folders.end()};
}

TEST(Leftovers, EveryFolderTheProgramWritesIn) {
  test::TempFolder folder;
  fs::create_directories(folder / "pictures");
  test::InFolder working(folder.path());
  test::ScopedEnvironment config("XDG_CONFIG_HOME", (folder / "config").c_str());
  test::ScopedEnvironment pictures("XDG_PICTURES_DIR", (folder / "pictures").c_str());
  const std::string journal = (test::StateHome() / "quardovin").string();
  const std::string temporary =
      (test::TemporaryHome() / ("quardovin-" + std::to_string(getuid()))).string();
  EXPECT_EQ(
      AsSet(pc::FoldersWrittenIn(journal)),
      (std::set<std::string>{
          "cars", (test::DataHome() / "quardovin" / "rescue").string(),
          (test::RuntimeHome() / "quardovin").string(), temporary, fs::current_path().string(),
          (folder / "config" / "quardovin").string(), journal, (folder / "pictures").string()}));
}

TEST(Leftovers, AUserDirsFileThatIsNoPlainFileIsNotRead) {
  test::TempFolder folder;
  fs::create_directories(folder / "config");
  fs::create_directories(folder / "pictures");
  test::InFolder working(folder.path());
  test::ScopedEnvironment config("XDG_CONFIG_HOME", (folder / "config").c_str());
  test::ScopedEnvironment noPictures("XDG_PICTURES_DIR", nullptr);
  test::ScopedEnvironment home("HOME", folder.path().c_str());
  // A plain file naming the pictures folder: it is swept.
  test::WriteFileBytes(
      folder / "config" / "user-dirs.dirs",
      {'X', 'D', 'G', '_', 'P', 'I', 'C', 'T', 'U', 'R', 'E', 'S', '_', 'D', 'I', 'R', '=',
       '"', '$', 'H', 'O', 'M', 'E', '/', 'p', 'i', 'c', 't', 'u', 'r', 'e', 's', '"', '\n'});
  EXPECT_EQ(AsSet(pc::FoldersWrittenIn("")).count((folder / "pictures").string()), 1u);
  // A FIFO no one writes into: reading it would wait for ever.
  fs::remove(folder / "config" / "user-dirs.dirs");
  ASSERT_EQ(mkfifo((folder / "config" / "user-dirs.dirs").c_str(), 0600), 0);
  EXPECT_EQ(AsSet(pc::FoldersWrittenIn("")).count((folder / "pictures").string()), 0u);
}

}  // namespace
