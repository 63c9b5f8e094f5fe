// Windows' rule for an absolute path as the os/ side reads the folders the environment names
// (%USERPROFILE%, %APPDATA%, %LOCALAPPDATA%): a drive and a separator, or a share, "/" between
// the parts as every folder Windows names is given to the portable code.
#include <gtest/gtest.h>

#include <string>

#include "os/windows/windows_calls.h"

namespace {

TEST(WindowsPaths, OnlyADriveWithASeparatorOrAShareIsAbsolute) {
  const struct {
    std::string path;
    bool absolute;
  } cases[] = {
      {"C:/Users/ana", true},
      {"c:/", true},
      {"Z:/home/ana/AppData", true},
      {"//server/share/ana", true},
      {"C:Users", false},  // the drive's current folder
      {"C:", false},
      {"/Users/ana", false},  // the current drive's root
      {"Users/ana", false},
      {"relative", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(os::windows::IsAbsolute(c.path), c.absolute) << c.path;
}

}  // namespace
