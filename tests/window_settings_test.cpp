// The window's settings file: what it may hold, what counts as damage, and its atomic writing.
#include "hosts/window/window_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "os/user_folders.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using pc::WindowSettings;

using test::ScopedEnvironment;

TEST(WindowSettings, ParsesOnlyWhatItWrites) {
  struct Case {
    const char* text;
    std::optional<WindowSettings> want;
  } cases[] = {
      {"width 1920\nheight 1440\nfullscreen yes\n", WindowSettings{1920, 1440, true}},
      {"# a comment\n\nwidth 640\r\nheight 480\r\n", WindowSettings{640, 480, false}},
      {"  height 600 \nwidth\t800\nfullscreen no", WindowSettings{800, 600, false}},
      {"width 800\nheight 600\nlater-key anything\n", WindowSettings{800, 600, false}},
      {"width 64\nheight 16384\n", WindowSettings{64, 16384, false}},
      {"", std::nullopt},
      {"width 800\n", std::nullopt},                               // no height
      {"width 800\nheight 600\nwidth 900\n", std::nullopt},        // said twice
      {"width 63\nheight 600\n", std::nullopt},                    // too small
      {"width 800\nheight 16385\n", std::nullopt},                 // too large
      {"width -800\nheight 600\n", std::nullopt},                  //
      {"width 800px\nheight 600\n", std::nullopt},                 //
      {"width 99999999999999999999\nheight 600\n", std::nullopt},  // beyond any int
      {"width 800\nheight 600\nfullscreen maybe\n", std::nullopt},
      {"width=800\nheight=600\n", std::nullopt},
      {"\x89PNG\r\n\x1a\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::ParseWindowSettings(c.text), c.want) << c.text;
  for (const WindowSettings& s :
       {WindowSettings{1920, 1440, false}, WindowSettings{700, 500, true}})
    EXPECT_EQ(pc::ParseWindowSettings(pc::FormatWindowSettings(s)), s);
}

TEST(WindowSettings, TheWindowStartsAsAskedElseAsRememberedElseAsNew) {
  using Screen = pc::WindowOptions::Screen;
  const std::optional<WindowSettings> none, big = WindowSettings{1920, 1440, false},
                                            full = WindowSettings{900, 700, true},
                                            tiny = WindowSettings{300, 200, false};
  struct Case {
    pc::WindowOptions options;
    std::optional<WindowSettings> remembered;
    int usableW, usableH;
    pc::WindowStart want;
  } cases[] = {
      {{}, none, 1280, 1024, {1280, 960, false}},  // the first start, as ever
      {{}, none, 600, 400, {640, 480, false}},
      {{}, big, 2000, 1500, {1920, 1440, false}},
      {{}, big, 1280, 1024, {1280, 1024, false}},  // a smaller desktop than last time
      {{}, big, 600, 400, {640, 480, false}},
      {{}, full, 1280, 1024, {900, 700, true}},
      {{}, tiny, 1280, 1024, {300, 200, false}},
      {{Screen::kWindow, 0}, full, 1280, 1024, {900, 700, false}},
      {{Screen::kFullscreen, 0}, big, 2000, 1500, {1920, 1440, true}},
      {{Screen::kFullscreen, 0}, none, 1280, 1024, {1280, 960, true}},
      // A scale is a window of its size, not clipped, whatever was remembered; full screen only
      // when --fullscreen asks for it too (its size is then the window's to come back to).
      {{Screen::kRemembered, 3}, full, 1280, 1024, {1920, 1440, false}},
      {{Screen::kRemembered, 2}, none, 1280, 1024, {1280, 960, false}},
      {{Screen::kRemembered, 1}, big, 2000, 1500, {640, 480, false}},
      {{Screen::kFullscreen, 2}, full, 1280, 1024, {1280, 960, true}},
      {{Screen::kFullscreen, 2}, none, 1280, 1024, {1280, 960, true}},
      {{Screen::kWindow, 1}, big, 2000, 1500, {640, 480, false}},
      {{Screen::kWindow, 2}, full, 1280, 1024, {1280, 960, false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::ChooseWindowStart(c.options, c.remembered, c.usableW, c.usableH), c.want)
        << c.usableW << "x" << c.usableH << " scale " << c.options.scale;
}

#ifndef _WIN32  // XDG's folders; windows_test.cpp has Windows' %APPDATA%
TEST(WindowSettings, TheFileLivesInTheConfigFolder) {
  {
    ScopedEnvironment config("XDG_CONFIG_HOME", "/somewhere/config");
    EXPECT_EQ(pc::WindowSettingsPath(), "/somewhere/config/quardovin/window");
  }
  ScopedEnvironment home("HOME", "/home/someone");
  for (const char* config : {static_cast<const char*>(nullptr), "", "relative/config"}) {
    ScopedEnvironment set("XDG_CONFIG_HOME", config);
    EXPECT_EQ(pc::WindowSettingsPath(), "/home/someone/.config/quardovin/window");
  }
  ScopedEnvironment noHome("HOME", nullptr);
  ScopedEnvironment noConfig("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(pc::WindowSettingsPath(), "");
}
#endif

TEST(WindowSettings, AMissingOrDamagedFileGivesNothing) {
  test::TempFolder folder;
  EXPECT_EQ(pc::LoadWindowSettings((folder / "missing").string()), std::nullopt);
  EXPECT_EQ(pc::LoadWindowSettings(folder.path().string()), std::nullopt);  // a folder
  EXPECT_EQ(pc::LoadWindowSettings(""), std::nullopt);
  test::WriteFileBytes(folder / "damaged", {'w', 'i', 'd', 't', 'h', ' ', 0xFF, '\n'});
  EXPECT_EQ(pc::LoadWindowSettings((folder / "damaged").string()), std::nullopt);
  // Valid lines, but far more of them than a settings file holds.
  std::string big;
  while (big.size() < 5000) big += "width 800\n# padding\n";
  test::WriteFileBytes(folder / "big", std::vector<uint8_t>(big.begin(), big.end()));
  EXPECT_EQ(pc::LoadWindowSettings((folder / "big").string()), std::nullopt);
}

// A FIFO there would hold the window back for ever, /dev/zero would fill the memory: neither is
// read, and the host is told why in one line; a missing or damaged file is said nothing of.
TEST(WindowSettings, OnlyAPlainFileIsReadAndTheRestIsToldOfInOneLine) {
  test::TempFolder folder;
#ifndef _WIN32
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", folder / "zero");
#else
  // Windows' devices: in every folder, the console waits for a key.
  const char* fifo = "CON";
  const char* zero = "NUL";
#endif
  test::WriteFileBytes(folder / "big", std::vector<uint8_t>(pc::kMaxWindowSettingsSize + 1, '#'));
  test::WriteFileBytes(folder / "damaged", {'w', 'i', 'd', 't', 'h'});
  const std::string good = "width 900\nheight 700\n";
  test::WriteFileBytes(folder / "good", std::vector<uint8_t>(good.begin(), good.end()));
  const struct {
    const char* name;
    std::optional<WindowSettings> want;
    const char* trouble;
  } cases[] = {
#ifndef _WIN32
      {"fifo", std::nullopt, "not a plain file"},
      {"zero", std::nullopt, "not a plain file"},
#else
      {fifo, std::nullopt, "not a plain file"},
      {zero, std::nullopt, "not a plain file"},
#endif
      {"big", std::nullopt, "larger than 4096 bytes"},
      {"missing", std::nullopt, ""},
      {"damaged", std::nullopt, ""},
      {"good", WindowSettings{900, 700, false}, ""},
  };
  for (const auto& c : cases) {
    const std::string path = (folder / c.name).string();
    std::string trouble;
    EXPECT_EQ(pc::LoadWindowSettings(path, &trouble), c.want) << c.name;
    EXPECT_EQ(trouble, *c.trouble ? path + ": " + c.trouble : "") << c.name;
  }
}

TEST(WindowSettings, SavingMakesTheFoldersAndReplacesTheFileWhole) {
  test::TempFolder folder;
  const fs::path path = folder / "config" / "quardovin" / "window";
  const std::string host = path.generic_string();  // "/" parts system paths, Windows' as well
  std::string error;
  ASSERT_TRUE(pc::SaveWindowSettings(host, {1920, 1440, false}, error)) << error;
  EXPECT_EQ(pc::LoadWindowSettings(host), (WindowSettings{1920, 1440, false}));
  ASSERT_TRUE(pc::SaveWindowSettings(host, {800, 600, true}, error)) << error;
  EXPECT_EQ(pc::LoadWindowSettings(host), (WindowSettings{800, 600, true}));
  // Nothing but the file: the temporary was renamed into place each time.
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::others_read, fs::perms::others_read);
}

TEST(WindowSettings, AFailedSaveSaysWhyAndLeavesNoTemporary) {
  test::TempFolder folder;
  // A file where the settings folder should be.
  test::WriteFileBytes(folder / "quardovin", {'x'});
  std::string error;
  EXPECT_FALSE(pc::SaveWindowSettings((folder / "quardovin" / "window").generic_string(),
                                      {800, 600, false}, error));
  EXPECT_NE(error.find("quardovin"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  // A folder where the file should be: the rename fails, the temporary goes.
  fs::create_directories(folder / "config" / "window");
  error.clear();
  EXPECT_FALSE(pc::SaveWindowSettings((folder / "config" / "window").generic_string(),
                                      {800, 600, false}, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "config"), fs::directory_iterator()), 1);
}

}  // namespace
