// The start's clean-up: every folder the program writes in is swept, and nothing it reads to find
// them can hold the start up.
#include "hosts/window/leftovers.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <set>
#include <string>

#include "os/current_folder.h"
#include "os/home_folder.h"
#include "os/user_folders.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> AsSet(const std::vector<std::string>& folders) {
  return {folders.begin(), folders.end()};
}

#ifndef _WIN32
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
#else
// Windows' folders: Roaming and Local AppData's, the user's temporary folder, Pictures.
TEST(Leftovers, EveryFolderTheProgramWritesIn) {
  test::TempFolder folder;
  test::InFolder working(folder.path());
  const std::string roaming = (folder / "roaming").generic_string();
  const std::string local = (folder / "local").generic_string();
  test::ScopedEnvironment appData("APPDATA", roaming.c_str());
  test::ScopedEnvironment localAppData("LOCALAPPDATA", local.c_str());
  const std::string journal = local + "/Quardovin";
  std::set<std::string> expected{"cars",
                                 local + "/Quardovin/rescue",
                                 os::UsersTemporaryFolder(),
                                 os::CurrentFolder(),
                                 roaming + "/Quardovin",
                                 journal};
  if (const std::string pictures = os::PicturesFolder(nullptr); !pictures.empty())
    expected.insert(pictures);
  EXPECT_EQ(AsSet(pc::FoldersWrittenIn(journal)), expected);
  EXPECT_FALSE(os::UsersTemporaryFolder().empty());
  EXPECT_EQ(os::CurrentFolder(), folder.path().generic_string());
}
#endif

#ifndef _WIN32  // no user-dirs.dirs, and no FIFO in a folder, on Windows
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
#endif

}  // namespace
