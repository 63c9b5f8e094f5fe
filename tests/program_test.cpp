// The whole program from the menu to its end, each run in a child process in a folder of its own,
// checked by the files it leaves, its exit code and what the screen shows at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "os/file_faults.h"
#include "tests/editor_checks.h"
#include "tests/editor_geometry.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The file of "cars" whose name is this one regardless of case; empty when there is none.
fs::path FindCarFile(const fs::path& folder, const std::string& name) {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder / "cars", ignored))
    if (Upper(entry.path().filename().string()) == Upper(name)) return entry.path();
  return {};
}

// Every file and folder below a folder, with the contents of each file.
std::map<std::string, std::vector<uint8_t>> Snapshot(const fs::path& folder) {
  std::map<std::string, std::vector<uint8_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_directory())
      files[name + "/"] = {};
    else
      files[name] = test::ReadFileBytes(entry.path());
  }
  return files;
}

// A car whose 450 bytes are all colours and no two neighbours alike.
std::vector<uint8_t> PatternCar() {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 450; ++i) bytes.push_back(static_cast<uint8_t>((i * 7 + i / 15) % 16));
  return bytes;
}

// The least a working build does: a new car named in the menu and saved by EXIT.
TEST(Program, NewCarSavedUnchangedHoldsBothDefaultPictures) {
  test::TempFolder folder;
  const auto result = test::RunScenario(folder.path(), [](pc::ScriptHost& s) {
    s.Enter().Keys("new1").Enter().Click(test::kExit.x, test::kExit.y);
  });
  ASSERT_FALSE(result.childCrashed);
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "");
  const fs::path written = FindCarFile(folder.path(), "NEW1.MAT");
  ASSERT_FALSE(written.empty()) << "no car file NEW1.MAT";
  EXPECT_EQ(test::ReadFileBytes(written), test::DefaultCarFile());
  EXPECT_EQ(result.last.mode, pc::VideoMode::kText);
}

TEST(Program, ModifiedCarIsWrittenUnderTheNewNameAndTheOldOneStays) {
  test::TempFolder folder;
  fs::create_directory(folder / "cars");
  const std::vector<uint8_t> old = PatternCar();
  test::WriteFileBytes(folder / "cars" / "OLD.MAT", old);
  const auto result = test::RunScenario(folder.path(), [](pc::ScriptHost& s) {
    // Modify existing cars, take OLD from the bar, name the copy.
    s.Down().Enter().Enter().Keys("copy").Enter().Click(test::kExit.x, test::kExit.y);
  });
  ASSERT_FALSE(result.childCrashed);
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 0);
  const fs::path written = FindCarFile(folder.path(), "COPY.MAT");
  ASSERT_FALSE(written.empty()) << "no car file COPY.MAT";
  EXPECT_EQ(test::ReadFileBytes(written), old);
  EXPECT_EQ(test::ReadFileBytes(folder / "cars" / "OLD.MAT"), old);
  EXPECT_EQ(Snapshot(folder.path()).size(), 3u);  // cars/, OLD.MAT and the copy
}

TEST(Program, CarFilesOnDiskAreListedAndTheirNamesRefused) {
  test::TempFolder folder;
  fs::create_directory(folder / "cars");
  for (const char* name : {"B.MAT", "A.MAT", "NOTE.TXT"})
    test::WriteFileBytes(folder / "cars" / name, PatternCar());
  const auto before = Snapshot(folder.path());
  const auto result = test::RunScenario(folder.path(), [](pc::ScriptHost& s) {
    // The list; A in the bar; its own name refused; then back out through the menu's Exit.
    s.Down().Enter().Capture().Enter().Keys("a").Enter().Capture().Key('q').Enter();
    s.Up().Enter().Down().Enter();
  });
  ASSERT_FALSE(result.childCrashed);
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.frames.size(), 2u);
  const pc::Frame& list = result.frames[0];
  EXPECT_EQ(list.TextAt(28, 17, 12), "  none      ");
  EXPECT_EQ(list.TextAt(28, 18, 12), "> A        <");
  EXPECT_EQ(list.TextAt(28, 19, 12), "  B         ");
  EXPECT_EQ(list.TextAt(28, 20, 12), "            ");
  EXPECT_EQ(result.frames[1].TextAt(50, 17, 14), "EXISTING FILE ");
  EXPECT_EQ(Snapshot(folder.path()), before);
}

TEST(Program, ExitFromTheMenuWritesNothing) {
  test::TempFolder folder;
  fs::create_directory(folder / "cars");
  test::WriteFileBytes(folder / "cars" / "A.MAT", PatternCar());
  const auto before = Snapshot(folder.path());
  const auto result =
      test::RunScenario(folder.path(), [](pc::ScriptHost& s) { s.Up().Capture().Enter(); });
  ASSERT_FALSE(result.childCrashed);
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(Snapshot(folder.path()), before);
  // The menu stays on the screen, in text mode, with the cursor off.
  ASSERT_EQ(result.frames.size(), 1u);
  EXPECT_EQ(result.last.mode, pc::VideoMode::kText);
  EXPECT_TRUE(test::TextCellsEqual(result.frames[0].text, result.last.text));
  EXPECT_EQ(result.last.TextAt(23, 9, 6), "> Exit");
  EXPECT_TRUE(result.last.text.cursorHidden);
}

TEST(Program, NoMouseAfterNamingShowsTheMessageAndWritesNothing) {
  test::TempFolder folder;
  const auto result = test::RunScenario(
      folder.path(), [](pc::ScriptHost& s) { s.Enter().Keys("car").Enter().Key('x'); },
      {.noMouse = true});
  ASSERT_FALSE(result.childCrashed);
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 0);
  for (const auto& [name, bytes] : Snapshot(folder.path()))
    EXPECT_EQ(name.back(), '/') << "written: " << name;
  // The message stays in graphics mode, alone on the screen.
  ASSERT_EQ(result.last.mode, pc::VideoMode::kGraphics);
  EXPECT_TRUE(test::PlanesEqual(test::NoMouseMessagePlane(), result.last.pixels));
  EXPECT_EQ(result.keyboard, std::vector<uint8_t>{'x'});
}

// A run that ends at the graphics start ends as it always did, whatever "cars" is, and the
// check of the car folder, which comes after the start, never looks at it.
TEST(Program, TheStartsOwnEndsComeBeforeTheCarFolderCheck) {
  const struct {
    const char* what;
    test::ScenarioOptions options;
    int code;
    std::string output;
  } cases[] = {
      {"no mouse", {.noMouse = true}, 0, ""},
      {"no graphics adapter",
       {.noGraphicsAdapter = true},
       1,
       "BGI Error: Graphics not initialized (use InitGraph)\r\n"},
  };
  for (const auto& c : cases)
    for (bool carsIsAFile : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (carsIsAFile ? ", cars a plain file" : ", no cars"));
      test::TempFolder folder, watch;
      if (carsIsAFile) test::WriteFileBytes(folder / "cars", {'x'});
      const auto before = Snapshot(folder.path());
      const fs::path probed = watch / "probed";
      const auto result = test::RunScenario(
          folder.path(),
          [&](pc::ScriptHost& s) {
            s.Call([probed] {
               // Any hidden probe file the program would make is told outside its folder.
               os::faults::WatchPaths([probed](os::Call, std::string_view path) {
                 if (path.find(".quardovin-") != std::string_view::npos)
                   test::WriteFileBytes(probed, {'1'});
               });
             })
                .Enter()
                .Keys("car")
                .Enter()
                .Key('x');
          },
          c.options);
      ASSERT_FALSE(result.childCrashed);
      EXPECT_TRUE(result.ended);
      EXPECT_EQ(result.exitCode, c.code);
      EXPECT_EQ(result.output, c.output);
      EXPECT_EQ(Snapshot(folder.path()), before);
      EXPECT_FALSE(fs::exists(probed)) << "a probe file was made";
      if (c.options.noMouse) {
        ASSERT_EQ(result.last.mode, pc::VideoMode::kGraphics);
        EXPECT_TRUE(test::PlanesEqual(test::NoMouseMessagePlane(), result.last.pixels));
      }
    }
}

}  // namespace
