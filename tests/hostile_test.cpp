// The whole program over hostile folders: "cars" that is no folder or lies elsewhere, thousands of
// car files, a FIFO among them, a car file that goes or shrinks while editing, a disk that fills
// up at saving. Each run ends with a clear report and exit code, or works; either way nothing
// outside the new car is changed: bytes and times of everything around it are compared.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "os/file_faults.h"
#include "tests/editor_geometry.h"
#include "tests/patterns.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

void Click(pc::ScriptHost& s, test::Point at) {
  s.Click(at.x, at.y);
}

// 450 bytes of colours that differ between cars and between neighbouring cells.
Bytes CarBytes(int seed) {
  Bytes bytes(450);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>((i * 7 + i / 15 + static_cast<size_t>(seed) * 5) % 16);
  return bytes;
}

// What a path holds, as far as a change would show.
struct Entry {
  char kind;         // 'f' file, 'd' folder, 'l' link, 'p' FIFO, '?' other
  Bytes bytes;       // a file's contents
  std::string link;  // a link's target
  int64_t mtime;     // nanoseconds; -1: not compared (a folder, or a file the test changes)
  bool operator==(const Entry& other) const {
    return kind == other.kind && bytes == other.bytes && link == other.link &&
           (mtime < 0 || other.mtime < 0 || mtime == other.mtime);
  }
};
using Tree = std::map<std::string, Entry>;

void PrintTo(const Entry& e, std::ostream* out) {
  *out << e.kind << " " << e.bytes.size() << " bytes" << (e.link.empty() ? "" : " -> " + e.link)
       << " mtime " << e.mtime;
}

// Everything below a folder, links not followed. A folder's time changes whenever an entry comes
// or goes (the new car, its temporary), so only files, links and FIFOs keep theirs.
#ifdef _WIN32
// Windows' own look: a file is read under its literal name, so that one named like a device
// (AUX.MAT) is read, not the device.
Tree Snapshot(const fs::path& root) {
  Tree tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::file_status status = fs::symlink_status(test::LiteralPath(it->path()));
    Entry e{'?', {}, {}, -1};
    if (fs::is_regular_file(status)) {
      e.kind = 'f';
      e.bytes = test::ReadFileBytes(test::LiteralPath(it->path()));
      e.mtime = fs::last_write_time(test::LiteralPath(it->path())).time_since_epoch().count();
    } else if (fs::is_directory(status)) {
      e.kind = 'd';
    } else if (fs::is_symlink(status)) {
      e.kind = 'l';
      e.link = fs::read_symlink(it->path()).generic_string();
    }
    tree[it->path().lexically_relative(root).generic_string()] = e;  // relative() resolves AUX
  }
  return tree;
}
#else
Tree Snapshot(const fs::path& root) {
  Tree tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    struct stat st;
    if (lstat(it->path().c_str(), &st) != 0) continue;
    Entry e{'?', {}, {}, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    if (S_ISREG(st.st_mode)) {
      e.kind = 'f';
      e.bytes = test::ReadFileBytes(it->path());
    } else if (S_ISDIR(st.st_mode)) {
      e.kind = 'd';
      e.mtime = -1;
    } else if (S_ISLNK(st.st_mode)) {
      e.kind = 'l';
      e.link = fs::read_symlink(it->path()).string();
    } else if (S_ISFIFO(st.st_mode)) {
      e.kind = 'p';
    }
    tree[fs::relative(it->path(), root).string()] = e;
  }
  return tree;
}
#endif

// The error number of the run-time report; 0 for no output, -1 for anything else.
int ReportedCode(const std::string& output) {
  return output.empty() ? 0 : test::RunTimeReport(output);
}

// Scripts: name a new car, or copy the car in the bar of the list; then paint one cell red.
void NewCar(pc::ScriptHost& s) {
  s.Enter().Keys("new").Enter();
}
void CopyFirstCar(pc::ScriptHost& s) {
  s.Down().Enter().Enter().Keys("copy").Enter();
}
void Paint(pc::ScriptHost& s) {
  Click(s, test::PaletteColour(12));
  Click(s, test::CellCentre(1, 3, 3));
}
// The grids just before EXIT, to compare the new car with; the pointer is moved off them first.
void CaptureAndExit(pc::ScriptHost& s) {
  s.Move(630, 400).Capture();
  Click(s, test::kExit);
}

struct HostileCase {
  const char* what;
  std::function<void(const fs::path&)> make;  // the folder before the run
  std::function<void(pc::ScriptHost&)> script;
  int exitCode;
  // The run ends in graphics mode: an error while editing, or at the check of the car folder,
  // which comes right after the graphics start. Otherwise it ends in text mode, after saving.
  bool endsInGraphics;
  const char* newCar;  // where the car is written, from the run's folder; null: nowhere
  // What the run changes besides writing the new car (the script's own changes, or an entry the
  // new car replaces), applied to the tree expected after it.
  std::function<void(Tree&)> changed = [](Tree&) {};
};

void PrintTo(const HostileCase& c, std::ostream* out) {
  *out << c.what;
}

// The car file A.MAT in "cars", chosen and copied, then changed by `change` before RESET.
HostileCase ChangedBeforeReset(const char* what, std::function<void()> change, int exitCode,
                               const char* newCar, std::function<void(Tree&)> expect) {
  return {what,
          [](const fs::path& root) {
            fs::create_directory(root / "cars");
            test::WriteFileBytes(root / "cars" / "A.MAT", CarBytes(1));
          },
          [change](pc::ScriptHost& s) {
            CopyFirstCar(s);
            Paint(s);
            s.Call(change);
            Click(s, test::kReset);
            CaptureAndExit(s);
          },
          exitCode,
          exitCode != 0,
          newCar,
          std::move(expect)};
}

// A disk that fills up at one call of saving.
HostileCase FullDiskAt(const char* what, os::Call call) {
  return {what,
          [](const fs::path& root) {
            fs::create_directory(root / "cars");
            test::WriteFileBytes(root / "cars" / "A.MAT", CarBytes(2));
          },
          [call](pc::ScriptHost& s) {
            CopyFirstCar(s);
            Paint(s);
            s.Call([call] { os::faults::FailNextCall(call, ENOSPC); });
            CaptureAndExit(s);
          },
          101,
          true,
          nullptr};
}

#ifndef _WIN32
// Makes a folder append-only; a test that cannot (not root, or a file system without the flag)
// is skipped, saying why.
void AppendOnly(const fs::path& folder) {
  if (!test::MakeAppendOnly(folder))
    GTEST_SKIP() << "chattr +a " << folder << ": " << std::strerror(errno)
                 << " (needs root and a file system with the append-only flag)";
}
#endif

class HostileFolder : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileFolder, EndsWithAClearReportOrWorksAndChangesNothingElse) {
  const HostileCase& c = GetParam();
  test::TempFolder folder;
  fs::create_directory(folder / "elsewhere");
  test::WriteFileBytes(folder / "beside.mat", CarBytes(9));
  c.make(folder.path());
  if (IsSkipped()) return;
  Tree expected = Snapshot(folder.path());
  c.changed(expected);

  const test::ScenarioResult result = test::RunScenario(folder.path(), c.script);
  ASSERT_FALSE(result.childCrashed);
  ASSERT_TRUE(result.ended) << "the program still waited for input";
  EXPECT_EQ(result.exitCode, c.exitCode);
  EXPECT_EQ(ReportedCode(result.output), c.exitCode) << result.output;
  EXPECT_EQ(result.last.mode == pc::VideoMode::kGraphics, c.endsInGraphics);

  Tree after = Snapshot(folder.path());
  if (c.newCar != nullptr) {
    ASSERT_EQ(after.count(c.newCar), 1u) << "no car file " << c.newCar;
    ASSERT_FALSE(result.frames.empty());
    EXPECT_EQ(after[c.newCar].bytes, test::ShownCar(result.frames.back()))
        << "the car is what was drawn";
    after.erase(c.newCar);
  }
  EXPECT_EQ(after, expected);
}

// The cases, some of them a system's own (FIFOs are POSIX's, device names Windows').
std::vector<HostileCase> HostileCases() {
  return {
      HostileCase{"CarsIsAPlainFile",
                  [](const fs::path& root) {
                    test::WriteFileBytes(root / "cars", {1, 2, 3});
                  },
                  [](pc::ScriptHost& s) {
                    NewCar(s);
                    Paint(s);
                    CaptureAndExit(s);
                  },
                  3, true, nullptr},
#ifndef _WIN32  // no links under wine (tests/README.md)
      HostileCase{"CarsIsADanglingLink",
                  [](const fs::path& root) { fs::create_symlink("nowhere", root / "cars"); },
                  [](pc::ScriptHost& s) {
                    NewCar(s);
                    Paint(s);
                    CaptureAndExit(s);
                  },
                  5, true, nullptr},
      HostileCase{"CarsIsALinkToAFolderElsewhere",
                  [](const fs::path& root) {
                    test::WriteFileBytes(root / "elsewhere" / "A.MAT", CarBytes(3));
                    fs::create_symlink("elsewhere", root / "cars");
                  },
                  [](pc::ScriptHost& s) {
                    CopyFirstCar(s);
                    Paint(s);
                    CaptureAndExit(s);
                  },
                  0, false, "elsewhere/COPY.mat"},
#endif
#ifdef _WIN32
      // A file named like a device is never listed (AUX would come first): the first car is B.
      HostileCase{"ACarFileHasADevicesName",
                  [](const fs::path& root) {
                    fs::create_directory(root / "cars");
                    test::WriteFileBytes(test::LiteralPath(root / "cars" / "AUX.MAT"), CarBytes(4));
                    test::WriteFileBytes(root / "cars" / "B.MAT", CarBytes(5));
                  },
                  [](pc::ScriptHost& s) {
                    CopyFirstCar(s);
                    Paint(s);
                    CaptureAndExit(s);
                  },
                  0, false, "cars/COPY.mat"},
      // A device's name, which DOS never let a file have: refused at the save, nothing made.
      HostileCase{"TheNewNameIsADevicesName",
                  [](const fs::path& root) { fs::create_directory(root / "cars"); },
                  [](pc::ScriptHost& s) {
                    s.Enter().Keys("con").Enter();
                    Paint(s);
                    CaptureAndExit(s);
                  },
                  5, true, nullptr},
#else
      HostileCase{"ACarFileIsAFifo",
                  [](const fs::path& root) {
                    fs::create_directory(root / "cars");
                    test::WriteFileBytes(root / "cars" / "A.MAT", CarBytes(4));
                    ASSERT_EQ(mkfifo((root / "cars" / "B.MAT").c_str(), 0644), 0);
                  },
                  [](pc::ScriptHost& s) {
                    CopyFirstCar(s);
                    Paint(s);
                    Click(s, test::kReset);
                    CaptureAndExit(s);
                  },
                  0, false, "cars/COPY.mat"},
#endif
#ifndef _WIN32  // no links under wine (tests/README.md)
      // Listed, loaded and copied; RESET reads it again; the link and its file stay.
      HostileCase{"ACarFileLinksOutOfTheFolder",
                  [](const fs::path& root) {
                    fs::create_directory(root / "cars");
                    fs::create_symlink("../beside.mat", root / "cars" / "A.MAT");
                  },
                  [](pc::ScriptHost& s) {
                    CopyFirstCar(s);
                    Paint(s);
                    Click(s, test::kReset);
                    CaptureAndExit(s);
                  },
                  0, false, "cars/COPY.mat"},
#endif
      HostileCase{"TheNewNameIsHeldByAFolder",
                  [](const fs::path& root) {
                    fs::create_directories(root / "cars" / "NEW.MAT");
                    test::WriteFileBytes(root / "cars" / "NEW.MAT" / "KEEP", {1});
                  },
                  [](pc::ScriptHost& s) {
                    NewCar(s);
                    Paint(s);
                    CaptureAndExit(s);
                  },
                  5, true, nullptr},
#ifndef _WIN32  // no links under wine (tests/README.md)
      // Not listed, so the name is free: the car takes the link's place and nothing is made
      // where the link leads.
      HostileCase{"TheNewNameIsADanglingLink",
                  [](const fs::path& root) {
                    fs::create_directory(root / "cars");
                    fs::create_symlink("../elsewhere/MADE.MAT", root / "cars" / "NEW.MAT");
                  },
                  [](pc::ScriptHost& s) {
                    NewCar(s);
                    Paint(s);
                    CaptureAndExit(s);
                  },
                  0, false, "cars/NEW.MAT", [](Tree& tree) { tree.erase("cars/NEW.MAT"); }},
#endif
      ChangedBeforeReset(
          "ACarFileVanishesBeforeReset", [] { fs::remove("cars/A.MAT"); }, 0, "cars/COPY.mat",
          [](Tree& tree) { tree.erase("cars/A.MAT"); }),
#ifndef _WIN32  // FIFOs are POSIX's
      ChangedBeforeReset(
          "ACarFileBecomesAFifoBeforeReset",
          [] {
            fs::remove("cars/A.MAT");
            mkfifo("cars/A.MAT", 0644);
          },
          0, "cars/COPY.mat",
          [](Tree& tree) {
            tree["cars/A.MAT"] = Entry{'p', {}, {}, -1};
          }),
#endif
      ChangedBeforeReset(
          "ACarFileShrinksBeforeReset", [] { fs::resize_file("cars/A.MAT", 300); }, 100, nullptr,
          [](Tree& tree) {
            tree["cars/A.MAT"].bytes.resize(300);
            tree["cars/A.MAT"].mtime = -1;
          }),
#ifndef _WIN32  // Linux's append-only flag (chattr +a); Windows has none
      // Append-only (chattr +a): names can be added, none removed or renamed. The car's
      // hidden file could be made but never renamed into place, so the end comes before
      // editing, with the code the save would meet; no probe is made that could not go again.
      HostileCase{"CarsIsAppendOnly",
                  [](const fs::path& root) {
                    fs::create_directory(root / "cars");
                    test::WriteFileBytes(root / "cars" / "A.MAT", CarBytes(6));
                    AppendOnly(root / "cars");
                  },
                  [](pc::ScriptHost& s) {
                    NewCar(s);
                    Paint(s);
                    CaptureAndExit(s);
                  },
                  5, true, nullptr},
      // Without "cars", saving only makes it there, which such a folder allows: it works.
      HostileCase{"TheFolderOfCarsIsAppendOnly", [](const fs::path& root) { AppendOnly(root); },
                  [](pc::ScriptHost& s) {
                    NewCar(s);
                    Paint(s);
                    CaptureAndExit(s);
                  },
                  0, false, "cars/NEW.mat",
                  [](Tree& tree) {
                    tree["cars"] = Entry{'d', {}, {}, -1};
                  }},
#endif
      FullDiskAt("TheDiskFillsAtTheFirstWrite", os::Call::kWrite),
      FullDiskAt("TheDiskFillsAtTheFlush", os::Call::kFlush),
      FullDiskAt("TheDiskFillsAtTheCreation", os::Call::kOpen),
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileFolder, ::testing::ValuesIn(HostileCases()),
                         [](const ::testing::TestParamInfo<HostileCase>& tested) {
                           return std::string(tested.param.what);
                         });

// The names CAR0001 .. CAR2000, far more than the list shows at once.
std::string ManyName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "CAR%04d", i);
  return name;
}

TEST(HostileFolders, ThousandsOfCarFilesAreAllListedAndTheLastOneCanBeCopied) {
  constexpr int kCars = 2000;
  test::TempFolder folder;
  fs::create_directory(folder / "cars");
  for (int i = 1; i <= kCars; ++i)
    test::WriteFileBytes(folder / "cars" / (ManyName(i) + ".MAT"), CarBytes(i));
  const Tree before = Snapshot(folder.path());

  const auto result = test::RunScenario(folder.path(), [](pc::ScriptHost& s) {
    s.Down().Enter();
    // Past the end of the list: the bar stops at the last car.
    for (int i = 0; i < kCars + 5; ++i) s.Down();
    s.Capture().Up().Capture().Enter().Keys("copy").Enter();
    CaptureAndExit(s);
  });
  ASSERT_FALSE(result.childCrashed);
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.frames.size(), 3u);
  const pc::Frame& atEnd = result.frames[0];
  EXPECT_EQ(atEnd.TextAt(28, 18, 12), "> CAR2000  <");
  for (int row = 13; row < 18; ++row)
    EXPECT_EQ(atEnd.TextAt(30, row, 7), ManyName(kCars - 18 + row)) << "row " << row;
  EXPECT_EQ(atEnd.TextAt(28, 19, 12), std::string(12, ' '));
  EXPECT_EQ(result.frames[1].TextAt(28, 18, 12), "> CAR1999  <");
  EXPECT_EQ(result.frames[1].TextAt(30, 19, 7), "CAR2000");

  Tree after = Snapshot(folder.path());
  ASSERT_EQ(after.count("cars/COPY.mat"), 1u);
  EXPECT_EQ(after["cars/COPY.mat"].bytes, CarBytes(kCars - 1));
  EXPECT_EQ(test::ShownCar(result.frames[2]), CarBytes(kCars - 1));
  after.erase("cars/COPY.mat");
  EXPECT_EQ(after, before);
}

// A folder of links into a shared collection: the car a link leads to is listed under the link's
// name, shown as its file holds it, and copied; the link and its file stay as they were.
TEST(HostileFolders, ACarFileThatLinksOutOfTheFolderIsListedLoadedAndCopied) {
  test::TempFolder folder;
  fs::create_directories(folder / "shared");
  fs::create_directory(folder / "cars");
  test::WriteFileBytes(folder / "shared" / "racer.mat", CarBytes(5));
  fs::create_symlink("../shared/racer.mat", folder / "cars" / "RACER.MAT");
  const Tree before = Snapshot(folder.path());

  const auto result = test::RunScenario(folder.path(), [](pc::ScriptHost& s) {
    s.Down().Enter().Capture().Enter().Keys("copy").Enter();
    CaptureAndExit(s);
  });
  ASSERT_FALSE(result.childCrashed);
  ASSERT_TRUE(result.ended);
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(result.frames.size(), 2u);
  EXPECT_EQ(result.frames[0].TextAt(28, 18, 12), "> RACER    <");
  EXPECT_EQ(test::ShownCar(result.frames[1]), CarBytes(5));
  Tree after = Snapshot(folder.path());
  ASSERT_EQ(after.count("cars/COPY.mat"), 1u);
  EXPECT_EQ(after["cars/COPY.mat"].bytes, CarBytes(5));
  after.erase("cars/COPY.mat");
  EXPECT_EQ(after, before);
}

}  // namespace
