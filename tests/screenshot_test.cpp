// Screenshots: their names, the PNG they write, the folder they go to, and a failure to write.
#include "hosts/window/screenshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "os/png_io.h"
#include "os/user_folders.h"
#include "pc/machine.h"
#include "pc/palette.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

using test::ScopedEnvironment;

std::vector<uint8_t> TestImage() {
  std::vector<uint8_t> image(static_cast<size_t>(pc::kScreenWidth) * pc::kScreenHeight);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>((i / 7 + i / 640) % 16);
  return image;
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Screenshot, NamesTellTheLocalTimeAndCount) {
  std::tm time{};
  time.tm_year = 2026 - 1900, time.tm_mon = 0, time.tm_mday = 2;
  time.tm_hour = 3, time.tm_min = 4, time.tm_sec = 5;
  EXPECT_EQ(pc::ScreenshotName(time, 1), "quardovin-20260102-030405.png");
  EXPECT_EQ(pc::ScreenshotName(time, 2), "quardovin-20260102-030405-2.png");
  EXPECT_EQ(pc::ScreenshotName(time, 13), "quardovin-20260102-030405-13.png");
}

// The file is an indexed PNG of the 16 colours whose pixels are the image's; shots in the same
// second get names of their own and never replace a file.
TEST(Screenshot, WritesTheImageAsAnIndexedPngUnderANewName) {
  test::TempFolder folder;
  ScopedEnvironment zone("TZ", "UTC");
  tzset();
  const std::time_t when = 1767236645;  // 2026-01-01 03:04:05 UTC
  const auto image = TestImage();
  std::vector<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    std::string path, error;
    ASSERT_TRUE(pc::SaveScreenshot(image, folder.path().string(), when, path, error)) << error;
    paths.push_back(path);
  }
  EXPECT_EQ(FilesIn(folder.path()), (std::vector<std::string>{"quardovin-20260101-030405-2.png",
                                                              "quardovin-20260101-030405-3.png",
                                                              "quardovin-20260101-030405.png"}));
  EXPECT_EQ(fs::path(paths[0]), folder / "quardovin-20260101-030405.png");
  const auto file = test::ReadFileBytes(paths[0]);
  EXPECT_EQ(file, test::ReadFileBytes(paths[2]));
  ASSERT_GT(file.size(), 33u);
  EXPECT_EQ(file[24], 4);  // IHDR: 4 bits a pixel,
  EXPECT_EQ(file[25], 3);  // palette indices
  os::RgbaImage decoded;
  std::string error;
  ASSERT_TRUE(os::DecodePng(file, 640, 480, decoded, error)) << error;
  EXPECT_TRUE(decoded.indexed);
  ASSERT_EQ(decoded.width, 640u);
  ASSERT_EQ(decoded.height, 480u);
  int wrong = 0;
  for (size_t i = 0; i < image.size(); ++i) {
    const uint32_t rgb = pc::kPaletteRgb[image[i]];
    const uint8_t* px = &decoded.rgba[i * 4];
    wrong += px[0] != (rgb >> 16 & 0xFF) || px[1] != (rgb >> 8 & 0xFF) || px[2] != (rgb & 0xFF) ||
             px[3] != 255;
  }
  EXPECT_EQ(wrong, 0);
  tzset();
}

TEST(Screenshot, AFailureToWriteIsOneLineAndLeavesNoFile) {
  test::TempFolder folder;
  std::string path, error;
  EXPECT_FALSE(pc::SaveScreenshot(TestImage(), (folder / "missing").string(), 0, path, error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_TRUE(FilesIn(folder.path()).empty());
  error.clear();
  EXPECT_FALSE(
      pc::SaveScreenshot(std::vector<uint8_t>(100), folder.path().string(), 0, path, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(FilesIn(folder.path()).empty());
}

#ifndef _WIN32  // XDG's folders; windows_test.cpp has Windows' known folders
TEST(UserFolders, PicturesGoWhereTheUserKeepsThem) {
  test::TempFolder folder;
  fs::create_directories(folder / "home" / "Bilder");
  fs::create_directories(folder / "config");
  const std::string home = (folder / "home").string(), config = (folder / "config").string();
  ScopedEnvironment setHome("HOME", home.c_str());
  ScopedEnvironment setConfig("XDG_CONFIG_HOME", config.c_str());
  {
    ScopedEnvironment pictures("XDG_PICTURES_DIR", (home + "/Bilder").c_str());
    EXPECT_EQ(os::PicturesFolder(), home + "/Bilder");
  }
  {
    ScopedEnvironment pictures("XDG_PICTURES_DIR", (home + "/Missing").c_str());
    EXPECT_EQ(os::PicturesFolder(), "");  // the current folder then
  }
  ScopedEnvironment noPictures("XDG_PICTURES_DIR", nullptr);
  EXPECT_EQ(os::PicturesFolder(), "");  // no user-dirs.dirs
  const std::string dirs =
      "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
      "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  test::WriteFileBytes(folder / "config" / "user-dirs.dirs",
                       std::vector<uint8_t>(dirs.begin(), dirs.end()));
  EXPECT_EQ(os::PicturesFolder(), home + "/Bilder");

  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\"", "/h/Pictures"},
      {"XDG_PICTURES_DIR=\"/srv/shots\"", "/srv/shots"},
      {"#XDG_PICTURES_DIR=\"/srv/shots\"", ""},
      {"XDG_PICTURES_DIR=\"relative\"", ""},
      {"XDG_PICTURES_DIR=$HOME/Pictures", ""},
      {"XDG_MUSIC_DIR=\"$HOME/Music\"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(os::PicturesFolderIn(c.text, "/h"), c.want) << c.text;
}
#endif

}  // namespace
