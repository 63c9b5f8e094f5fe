// The start's clean-up: every folder the program writes in is swept, and nothing it reads to find
// them can hold the start up.
#include "hosts/window/leftovers.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "hosts/window/journal.h"
#include "hosts/window/screenshot.h"
#include "hosts/window/window_settings.h"
#include "os/atomic_file.h"
#include "os/file_faults.h"
#include "os/rescue_files.h"
#include "os/user_folders.h"
#include "pc/machine.h"
#include "pc/runtime.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// A drawing for the writers that keep one.
const std::array<uint8_t, 450> kDrawing = [] {
  std::array<uint8_t, 450> drawing{};
  for (size_t i = 0; i < drawing.size(); ++i) drawing[i] = static_cast<uint8_t>(i % 16);
  return drawing;
}();

// A path as the folders are compared: absolute, links and dots resolved where they exist.
fs::path Canonical(const fs::path& path) {
  return fs::weakly_canonical(fs::absolute(path));
}

// The folders in which the program's writers make their hidden files, each writer run as the
// program runs it (a car saved, the journal, the window's settings, a screenshot, the rescue
// chain's places taken one after the other as each before them fails): the start sweeps every
// one of them. The folders are found by what the writers do, not by a list of the test's own.
TEST(Leftovers, EveryFolderTheProgramWritesIn) {
  test::TempFolder folder;
  fs::create_directories(folder / "pictures");
#ifdef _WIN32
  test::ScopedEnvironment appData("APPDATA", (folder / "roaming").string().c_str());
  test::ScopedEnvironment localAppData("LOCALAPPDATA", (folder / "local").string().c_str());
#else
  test::ScopedEnvironment config("XDG_CONFIG_HOME", (folder / "config").c_str());
  test::ScopedEnvironment pictures("XDG_PICTURES_DIR", (folder / "pictures").c_str());
#endif
  std::set<fs::path> written;  // where hidden files were made
  const auto watch = [&written](std::set<fs::path>* refused) {
    os::faults::WatchPaths([&written, refused](os::Call call, std::string_view path) {
      const fs::path file(path);
      if (call != os::Call::kOpen || !file.filename().string().starts_with(os::kHiddenPrefix))
        return;
      const fs::path in = Canonical(file.parent_path());
      if (refused != nullptr && refused->count(in) != 0) {
        os::faults::FailNextCall(os::Call::kOpen, ENOSPC);
        return;
      }
      written.insert(in);
    });
  };

  // A car saved by the program, in a child of its own: the folders go to a file there.
  const fs::path saved = folder / "run";
  fs::create_directories(saved);
  test::RunScenario(saved, [](pc::ScriptHost& s) {
    s.Enter().Keys("swept1").Enter();
    s.Click(4 * 20 + 10, 469).Click(30, 30).Move(630, 400);
    s.Call([] {
      os::faults::WatchPaths([](os::Call call, std::string_view path) {
        const fs::path file(path);
        if (call == os::Call::kOpen && file.filename().string().starts_with(os::kHiddenPrefix))
          std::ofstream("made", std::ios::app) << Canonical(file.parent_path()).string() << "\n";
      });
    });
    s.Click(619, 469);  // EXIT
  });
  std::ifstream made(saved / "made");
  for (std::string line; std::getline(made, line);) written.insert(line);
  ASSERT_FALSE(written.empty()) << "the save made no hidden file";

  test::InFolder working(saved);
  os::faults::Reset();
  watch(nullptr);
  // The window's settings, and a screenshot.
  std::string error, path;
  EXPECT_TRUE(pc::SaveWindowSettings(pc::WindowSettingsPath(), {800, 600, false}, error)) << error;
  if (const std::string shots = os::PicturesFolder(); !shots.empty()) {
    ASSERT_TRUE(pc::SaveScreenshot(std::vector<uint8_t>(640 * 480, 1), shots, 0, path, error))
        << error;
    fs::remove(path);
  }
  // The journal, as the editor opens.
  pc::ResetMachine();
  SetDrawingReader([] { return DrawingOnScreen{"SWEPT1", kDrawing.data(), kDrawing.size()}; });
  pc::JournalSetup setup = pc::ThisRunsJournal();
  {
    pc::Journal journal(setup);
    journal.Look(pc::TheMachine());
    journal.Settle();
    journal.End(true);
  }
  SetDrawingReader(nullptr);
  // The rescue chain: each place in turn, the ones it took before refused.
  std::set<fs::path> refused;
  for (;;) {
    const std::set<fs::path> before = written;
    watch(&refused);
    const os::Rescued rescue = os::KeepInFirstPlace(os::RescuePlaces(), "SWEPT1", kDrawing, 0);
    os::faults::Reset();
    if (rescue.path.empty()) break;
    fs::remove(rescue.path);
    refused.insert(Canonical(fs::path(rescue.path).parent_path()));
    ASSERT_LT(refused.size(), 10u);
  }
  EXPECT_GE(refused.size(), 2u) << "the chain took no place after the first";

  std::set<fs::path> swept;
  for (const std::string& f : pc::FoldersWrittenIn(setup.folder)) swept.insert(Canonical(f));
  for (const fs::path& f : written) EXPECT_EQ(swept.count(f), 1u) << f << " is not swept";
}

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
  const std::vector<std::string> swept = pc::FoldersWrittenIn("");
  EXPECT_EQ(std::count(swept.begin(), swept.end(), (folder / "pictures").string()), 1);
  // A FIFO no one writes into: reading it would wait for ever.
  fs::remove(folder / "config" / "user-dirs.dirs");
  ASSERT_EQ(mkfifo((folder / "config" / "user-dirs.dirs").c_str(), 0600), 0);
  const std::vector<std::string> notRead = pc::FoldersWrittenIn("");
  EXPECT_EQ(std::count(notRead.begin(), notRead.end(), (folder / "pictures").string()), 0);
}
#endif

}  // namespace
