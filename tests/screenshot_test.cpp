// Screenshots: their names, the PNG they write, the folder they go to, and a failure to write.
#include "hosts/window/screenshot.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>  // mkfifo
#endif

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "os/file_faults.h"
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

// The message names the folder whole, the current one too: "cannot write in ." tells a person
// who started the program from the desktop nothing.
TEST(Screenshot, AFailureNamesTheFolderWhole) {
  test::TempFolder folder;
  ScopedEnvironment zone("TZ", "UTC");
  tzset();
  const std::time_t when = 1767236645;  // 2026-01-01 03:04:05 UTC
  const std::string whole = fs::canonical(folder.path()).generic_string();
  for (const bool current : {false, true}) {
    SCOPED_TRACE(current ? "the current folder" : "a folder named");
    const std::string named = current ? "" : whole;
    test::InFolder inside(folder.path());
    std::string path, error;
    os::faults::Reset();
    os::faults::FailNextCall(os::Call::kOpen, EACCES);
    EXPECT_FALSE(pc::SaveScreenshot(TestImage(), named, when, path, error));
    os::faults::Reset();
    EXPECT_EQ(error, "cannot write in " + whole + ": Permission denied");

    // Every name of the second taken: 1,000 shots in one second are a runaway key.
    for (int n = 1; n <= 1000; ++n)
      test::WriteFileBytes(folder / pc::ScreenshotName(*std::gmtime(&when), n), {});
    error.clear();
    EXPECT_FALSE(pc::SaveScreenshot(TestImage(), named, when, path, error));
    EXPECT_EQ(error, "every name for this second is taken in " + whole);
    EXPECT_EQ(FilesIn(folder.path()).size(), 1000u);  // nothing replaced, nothing left
    for (const std::string& name : FilesIn(folder.path())) fs::remove(folder / name);
  }
  tzset();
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
  EXPECT_EQ(os::PicturesFolderIn("XDG_PICTURES_DIR=\"$HOME/Pictures\"", ""), "");  // no home
}

// A relative folder in the environment counts as none, for every folder the program looks up:
// a relative XDG_PICTURES_DIR leaves user-dirs.dirs to name the pictures folder, as a relative
// XDG_CONFIG_HOME or XDG_DATA_HOME is ignored.
TEST(UserFolders, RelativeFoldersInTheEnvironmentAreIgnored) {
  test::TempFolder folder;
  fs::create_directories(folder / "home" / "Bilder");
  fs::create_directories(folder / "config");
  fs::create_directories(folder / "relative");
  const std::string home = (folder / "home").string(), config = (folder / "config").string();
  const std::string dirs = "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  test::WriteFileBytes(folder / "config" / "user-dirs.dirs",
                       std::vector<uint8_t>(dirs.begin(), dirs.end()));
  test::InFolder inside(folder.path());  // where "relative" is a folder
  ScopedEnvironment setHome("HOME", home.c_str());
  ScopedEnvironment setConfig("XDG_CONFIG_HOME", config.c_str());
  for (const char* pictures : {"relative", "./relative", ""}) {
    ScopedEnvironment set("XDG_PICTURES_DIR", pictures);
    EXPECT_EQ(os::PicturesFolder(), home + "/Bilder") << pictures;
  }
  for (const char* variable : {"XDG_PICTURES_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME"}) {
    ScopedEnvironment relative(variable, "relative");
    EXPECT_EQ(os::EnvironmentFolder(variable), "") << variable;
    ScopedEnvironment absolute(variable, "/an/absolute/one");
    EXPECT_EQ(os::EnvironmentFolder(variable), "/an/absolute/one") << variable;
  }
  {
    ScopedEnvironment relativeHome("HOME", "home");
    ScopedEnvironment noConfig("XDG_CONFIG_HOME", "config");
    EXPECT_EQ(os::ConfigHome(), "");
  }
}

// user-dirs.dirs as a FIFO froze F12 for ever, as a link to /dev/zero it grew the program to
// gigabytes: neither is read, the shot goes to the current folder and the host is told why.
TEST(UserFolders, AUserDirsFileThatIsNoPlainFileIsNeverWaitedOn) {
  test::TempFolder folder;
  fs::create_directories(folder / "home" / "Bilder");
  const std::string home = (folder / "home").string(), config = (folder / "config").string();
  ScopedEnvironment setHome("HOME", home.c_str());
  ScopedEnvironment setConfig("XDG_CONFIG_HOME", config.c_str());
  ScopedEnvironment noPictures("XDG_PICTURES_DIR", nullptr);
  const std::string path = config + "/user-dirs.dirs";
  std::string big = "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  big.resize(os::kMaxUserDirsSize + 1, '#');
  const struct {
    const char* what;
    std::function<void()> make;
    std::string want, trouble;
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "", "not a plain file"},
      {"/dev/zero", [&] { fs::create_symlink("/dev/zero", path); }, "", "not a plain file"},
      {"a folder", [&] { fs::create_directory(path); }, "", "not a plain file"},
      {"too large",
       [&] { test::WriteFileBytes(path, std::vector<uint8_t>(big.begin(), big.end())); }, "",
       "larger than 16384 bytes"},
      {"missing", [] {}, "", ""},
      {"a plain file",
       [&] { test::WriteFileBytes(path, std::vector<uint8_t>(big.begin(), big.begin() + 34)); },
       home + "/Bilder", ""},
  };
  for (const auto& c : cases) {
    fs::remove_all(config);
    fs::create_directories(config);
    c.make();
    std::string trouble;
    EXPECT_EQ(os::PicturesFolder(&trouble), c.want) << c.what;
    EXPECT_EQ(trouble, c.trouble.empty() ? "" : path + ": " + c.trouble) << c.what;
  }
}

#endif

}  // namespace
