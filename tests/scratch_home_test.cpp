// The tests' own surroundings: whatever runs them, HOME and the XDG folders are scratch folders,
// never the home of the person who runs them, so not even a fault in the folder code reaches it.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>

#include "os/home_folder.h"
#include "os/journal_files.h"
#include "os/rescue_files.h"
#include "os/user_folders.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// Whether a path lies in a folder (or is it).
bool Within(const fs::path& path, const fs::path& folder) {
  const fs::path relative =
      fs::weakly_canonical(path).lexically_relative(fs::weakly_canonical(folder));
  return !relative.empty() && *relative.begin() != "..";
}

#ifndef _WIN32
TEST(TestRunner, HomeAndTheXdgFoldersAreScratchFoldersNeverTheRealHome) {
  const passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  const fs::path realHome = user->pw_dir;
  const char* scratch = std::getenv("QUARDOVIN_TEST_HOME");
  ASSERT_NE(scratch, nullptr);
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_NE(fs::weakly_canonical(home), fs::weakly_canonical(realHome)) << "the real home";
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_PICTURES_DIR"}) {
    SCOPED_TRACE(name);
    const char* value = std::getenv(name);
    ASSERT_NE(value, nullptr);
    EXPECT_TRUE(Within(value, scratch)) << value << " is not in " << scratch;
    EXPECT_TRUE(fs::is_directory(value));
  }
  // The folders the program writes in besides its working folder are the test process's own.
  EXPECT_EQ(std::getenv("XDG_DATA_HOME"), test::DataHome().string());
  EXPECT_EQ(std::getenv("XDG_STATE_HOME"), test::StateHome().string());
  EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), test::RuntimeHome().string());
  EXPECT_EQ(std::getenv("TMPDIR"), test::TemporaryHome().string());
  for (const fs::path& own : {test::DataHome(), test::StateHome(), test::RuntimeHome()})
    EXPECT_FALSE(Within(own, realHome)) << own;
  // Where the folder code puts the settings, the screenshots and the rescued drawings.
  EXPECT_TRUE(Within(os::ConfigHome(), scratch)) << os::ConfigHome();
  EXPECT_TRUE(Within(os::PicturesFolder(), scratch)) << os::PicturesFolder();
  EXPECT_TRUE(Within(os::RescueFolder(), test::DataHome())) << os::RescueFolder();
  for (const std::string& made : {os::ConfigHome(), os::PicturesFolder(), os::RescueFolder()})
    EXPECT_FALSE(Within(made, realHome / ".config") || Within(made, realHome / ".local") ||
                 Within(made, realHome / "Pictures"))
        << made;
}

#else
// Windows' folders of the user (APPDATA, LOCALAPPDATA, TMP): the test process's own, never the
// profile's.
TEST(TestRunner, TheProgramsFoldersAreTheTestProcesssOwn) {
  const fs::path own = test::DataHome().parent_path();
  for (const std::string& made : {os::ConfigHome(), os::SettingsFolder(), os::RescueFolder(),
                                  os::JournalFolder(), os::UsersTemporaryFolder()}) {
    EXPECT_FALSE(made.empty());
    EXPECT_TRUE(Within(made, own)) << made << " is not in " << own;
  }
}
#endif

}  // namespace
