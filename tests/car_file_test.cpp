// Loading and saving car files on the editor screen, including failures at every host call.
#include "program/carfile/car_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "os/file_faults.h"
#include "pc/dos.h"
#include "pc/dos_system.h"
#include "pc/folder_checks.h"
#include "pc/graph.h"
#include "pc/runtime.h"
#include "program/carfile/car_format.h"
#include "program/carfile/car_names.h"
#include "program/carfile/car_picture.h"
#include "program/carfile/catalogue.h"
#include "program/carfile/default_pictures.h"
#include "program/carfile/kept_drawing.h"
#include "program/screen/cell_state.h"
#include "program/screen/editor_screen.h"
#include "tests/editor_geometry.h"
#include "tests/patterns.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// 450 bytes of colours 0..15 in which neighbouring cells and the two pictures differ.
Bytes CarBytes(int seed) {
  Bytes bytes(car_format::kFileSize);
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<uint8_t>((i * 7 + i / 15 + seed) % 16);
  return bytes;
}

CarPicture Half(const Bytes& bytes, size_t offset) {
  CarPicture picture;
  std::copy_n(bytes.begin() + static_cast<long>(offset), picture.size(), picture.begin());
  return picture;
}

CarPicture DefaultPicture(void (*set)()) {
  set();
  return pictureBuffer;
}

Bytes Joined(const CarPicture& left, const CarPicture& right) {
  Bytes bytes(left.begin(), left.end());
  bytes.insert(bytes.end(), right.begin(), right.end());
  return bytes;
}

// The editor screen drawn in a fresh current directory.
class CarFileTest : public test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    os::faults::Reset();
    FileMode = 2;
    OpenGraphics();
    DrawEditorScreen();
    loadName = " ";
    saveName = "NEWCAR";
  }
  void TearDown() override {
    os::faults::Reset();
    test::ReleaseCatalogue();
    MachineTest::TearDown();
  }

  // The picture a grid shows (panel 1 or 2), read at the cells' centres; every preview pixel
  // must agree with its cell.
  static CarPicture Shown(int panel) {
    CarPicture picture;
    for (int c = 1; c <= 15; ++c)
      for (int r = 1; r <= 15; ++r) {
        const test::Point centre = test::CellCentre(panel, c, r);
        const test::Point preview = test::PreviewPixel(panel, c, r);
        const auto colour = static_cast<uint8_t>(
            GetPixel(static_cast<int16_t>(centre.x), static_cast<int16_t>(centre.y)));
        EXPECT_EQ(GetPixel(static_cast<int16_t>(preview.x), static_cast<int16_t>(preview.y)),
                  colour)
            << "preview of panel " << panel << " column " << c << " row " << r;
        picture[car_format::CellIndex(c, r)] = colour;
      }
    return picture;
  }

  // Both grids show the car of a file's bytes: the first record left, the second right.
  static void ExpectShowsCar(const Bytes& bytes) {
    EXPECT_EQ(Shown(1), Half(bytes, 0));
    EXPECT_EQ(Shown(2), Half(bytes, 225));
  }

  // Shows a picture on a grid, as editing would leave it.
  static void Show(int panel, const CarPicture& picture) {
    pictureBuffer = picture;
    DrawPictureFromBuffer(static_cast<uint8_t>(panel));
  }
  static void ShowAll(uint8_t colour) {
    CarPicture picture;
    picture.fill(colour);
    Show(1, picture);
    Show(2, picture);
  }
  static CarPicture Filled(uint8_t colour) {
    CarPicture picture;
    picture.fill(colour);
    return picture;
  }

  static std::vector<std::string> HiddenFiles(const fs::path& where) {
    std::vector<std::string> hidden;
    if (!fs::is_directory(where)) return hidden;
    for (const auto& entry : fs::directory_iterator(where))
      if (entry.path().filename().string().front() == '.')
        hidden.push_back(entry.path().filename().string());
    return hidden;
  }

  // A car file to load: `bytes` as "cars\CAR1.MAT" (under the system name `file`), "cars" made
  // where it is missing, and CAR1 the name to load.
  static void PlaceCarToLoad(const Bytes& bytes, const std::string& file = "CAR1.MAT") {
    fs::create_directories("cars");
    test::WriteFileBytes("cars/" + file, bytes);
    loadName = "CAR1";
  }

  // The exit code of a run-time report in the output, or -1 when there is none.
  int ReportedCode() const { return test::RunTimeReport(host.output); }

  test::TempFolder folder;
  test::InFolder inFolder{folder.path()};
};

TEST(CarFormat, CellsRunColumnByColumn) {
  EXPECT_EQ(car_format::kRecordSize, 225u);
  EXPECT_EQ(car_format::kFileSize, 450u);
  EXPECT_EQ(car_format::kRightOffset, 225u);
  const struct {
    int column, row;
    size_t index;
  } cases[] = {{1, 1, 0}, {1, 15, 14}, {2, 1, 15}, {2, 15, 29}, {15, 1, 210}, {15, 15, 224}};
  for (const auto& c : cases) EXPECT_EQ(car_format::CellIndex(c.column, c.row), c.index);
}

TEST_F(CarFileTest, LoadingPutsEachByteInItsCell) {
  Bytes bytes(car_format::kFileSize, 0);
  bytes[0] = 1;    // top left of the left grid
  bytes[14] = 2;   // bottom of its first column
  bytes[15] = 3;   // top of its second column
  bytes[224] = 4;  // bottom right of the left grid
  bytes[225] = 5;  // top left of the right grid
  bytes[449] = 6;  // bottom right of the right grid
  PlaceCarToLoad(bytes, "CAR1.mat");
  ShowAll(9);
  LoadPictures();
  const CarPicture left = Shown(1), right = Shown(2);
  EXPECT_EQ(GetPixel(10, 10), 1);    // column 1, row 1
  EXPECT_EQ(GetPixel(10, 290), 2);   // column 1, row 15
  EXPECT_EQ(GetPixel(30, 10), 3);    // column 2, row 1
  EXPECT_EQ(GetPixel(290, 290), 4);  // column 15, row 15
  EXPECT_EQ(GetPixel(349, 10), 5);   // right grid, column 1, row 1
  EXPECT_EQ(GetPixel(629, 290), 6);  // right grid, column 15, row 15
  EXPECT_EQ(left, Half(bytes, 0));
  EXPECT_EQ(right, Half(bytes, 225));
}

TEST_F(CarFileTest, LoadingLeavesTheRightPictureAndItsLastCellInHand) {
  const Bytes bytes = CarBytes(3);
  PlaceCarToLoad(bytes);
  LoadPictures();
  ExpectShowsCar(bytes);
  EXPECT_EQ(pictureBuffer, Half(bytes, 225));
  EXPECT_EQ(currentPanel, 2);
  EXPECT_EQ(currentColumn, 15);
  EXPECT_EQ(currentRow, 15);
  EXPECT_EQ(currentColour, bytes[449]);
  EXPECT_EQ(host.output, "");
}

TEST_F(CarFileTest, FilesOfOtherLengths) {
  const Bytes bytes = CarBytes(5);
  const CarPicture untouched = Filled(9);
  const struct {
    size_t length;
    int code;           // -1: loads
    bool leftFromFile;  // otherwise the left grid is untouched
  } cases[] = {
      {0, 100, false},  {1, 100, false}, {224, 100, false}, {225, 100, true},
      {449, 100, true}, {450, -1, true}, {500, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " bytes");
    Bytes file = bytes;
    file.resize(c.length, 15);
    PlaceCarToLoad(file);
    ShowAll(9);
    host.output.clear();
    EXPECT_EQ(EndCode(LoadPictures), c.code);
    EXPECT_EQ(ReportedCode(), c.code);
    EXPECT_EQ(Shown(1), c.leftFromFile ? Half(bytes, 0) : untouched);
    EXPECT_EQ(Shown(2), c.code == -1 ? Half(bytes, 225) : untouched);
  }
}

TEST_F(CarFileTest, TheTwoShortReadsAreReportedAtTheirOwnSites) {
  std::string reports[2];
  for (int i = 0; i < 2; ++i) {
    PlaceCarToLoad(Bytes(i == 0 ? 100 : 300, 1));
    host.output.clear();
    EXPECT_EQ(EndCode(LoadPictures), 100);
    reports[i] = host.output;
    EXPECT_EQ(test::RunTimeReport(reports[i]), 100) << reports[i];
  }
  EXPECT_NE(reports[0], reports[1]);
}

TEST_F(CarFileTest, ANewCarShowsTheDefaultsOverEveryCell) {
  ShowAll(9);
  LoadPictures();
  EXPECT_EQ(Shown(1), DefaultPicture(SetDefaultLeftPicture));
  EXPECT_EQ(Shown(2), DefaultPicture(SetDefaultRightPicture));
  // Painted over, then reset: the defaults come back, zero cells included.
  ShowAll(12);
  LoadPictures();
  EXPECT_EQ(Shown(1), DefaultPicture(SetDefaultLeftPicture));
  EXPECT_EQ(Shown(2), DefaultPicture(SetDefaultRightPicture));
}

TEST_F(CarFileTest, LoadingAgainBringsBackTheFile) {
  const Bytes bytes = CarBytes(1);
  PlaceCarToLoad(bytes);
  LoadPictures();
  ShowAll(0);
  LoadPictures();
  ExpectShowsCar(bytes);
}

TEST_F(CarFileTest, ALowerCaseFileIsListedInCapitalsAndLoadedFromItsRealName) {
  const Bytes bytes = CarBytes(2);
  PlaceCarToLoad(bytes, "car1.mat");
  ScanCatalogue();
  ASSERT_EQ(catalogueCount, 1);
  EXPECT_EQ(catalogueHead->name, "CAR1");
  loadName = catalogueHead->name;
  LoadPictures();
  ExpectShowsCar(bytes);
}

TEST_F(CarFileTest, AReadOnlyCarLoadsAndIsOpenedForReadingOnly) {
  const Bytes bytes = CarBytes(4);
  PlaceCarToLoad(bytes);
  ASSERT_EQ(chmod("cars/CAR1.MAT", 0444), 0);
  LoadPictures();
  EXPECT_EQ(os::faults::LastOpenAccess(), os::Access::kRead);
  ExpectShowsCar(bytes);
  EXPECT_EQ(host.output, "");
}

TEST_F(CarFileTest, ColourBytesAboveFifteenShowModuloSixteen) {
  Bytes bytes = CarBytes(6);
  Bytes high = bytes;
  for (size_t i = 0; i < high.size(); ++i)
    high[i] = static_cast<uint8_t>(high[i] + 16 * (1 + i % 15));
  high[449] = 0xFE;
  bytes[449] = 0x0E;
  PlaceCarToLoad(high);
  LoadPictures();
  ExpectShowsCar(bytes);
  EXPECT_EQ(currentColour, 0x0E);
}

TEST_F(CarFileTest, ARoundTripGivesBackTheSamePictures) {
  const Bytes bytes = CarBytes(7);
  PlaceCarToLoad(bytes);
  saveName = "COPY";
  LoadPictures();
  SavePictures();
  EXPECT_EQ(test::ReadFileBytes("cars/COPY.mat"), bytes);
  ShowAll(0);
  loadName = "COPY";
  LoadPictures();
  ExpectShowsCar(bytes);
}

TEST_F(CarFileTest, ANewCarSavedUnchangedHoldsTheDefaults) {
  LoadPictures();
  SavePictures();
  EXPECT_EQ(test::ReadFileBytes("cars/NEWCAR.mat"),
            Joined(DefaultPicture(SetDefaultLeftPicture), DefaultPicture(SetDefaultRightPicture)));
}

// Keeping the drawing for a rescue reads the screen only: the save after it makes the same host
// calls, writes the same bytes and leaves the same state; with the car in place, an end rescues
// nothing.
TEST_F(CarFileTest, KeepingTheDrawingChangesNothingOfASave) {
  const Bytes bytes = CarBytes(16);
  const fs::path rescue = test::DataRescueFolder();
  const auto rescued = [&] {
    return fs::is_directory(rescue)
               ? std::distance(fs::directory_iterator(rescue), fs::directory_iterator())
               : 0;
  };
  struct Run {
    int calls;
    std::vector<os::Call> named;  // the calls that name a path, in order
    Bytes saved;
    CarPicture buffer;
    std::array<int, 3> cell;
    std::string output;
  };
  const auto save = [&](bool keep) {
    fs::remove_all("cars");
    Show(1, Half(bytes, 0));
    Show(2, Half(bytes, 225));
    host.output.clear();
    os::faults::Reset();
    Run run;
    os::faults::WatchPaths([&](os::Call call, std::string_view) { run.named.push_back(call); });
    if (keep) KeepDrawingUntilSaved();
    SavePictures();
    os::faults::WatchPaths(nullptr);
    run.calls = os::faults::CallCount();
    run.saved = test::ReadFileBytes("cars/NEWCAR.mat");
    run.buffer = pictureBuffer;
    run.cell = {currentPanel, currentColumn, currentRow};
    run.output = host.output;
    return run;
  };
  const Run plain = save(false);
  const auto before = rescued();
  const Run kept = save(true);
  EXPECT_EQ(kept.calls, plain.calls);
  EXPECT_EQ(kept.named, plain.named);
  EXPECT_EQ(kept.saved, plain.saved);
  EXPECT_EQ(kept.buffer, plain.buffer);
  EXPECT_EQ(kept.cell, plain.cell);
  EXPECT_EQ(kept.output, plain.output);
  EXPECT_EQ(kept.saved, bytes);
  EXPECT_EQ(EndCode([] { Halt(0); }), 0);
  EXPECT_EQ(rescued(), before);
}

TEST_F(CarFileTest, SavingMakesTheFolderAndReplacesALongerFile) {
  const Bytes bytes = CarBytes(8);
  Show(1, Half(bytes, 0));
  Show(2, Half(bytes, 225));
  saveName = "NEWCAR";
  SavePictures();  // no folder yet
  EXPECT_TRUE(fs::is_directory("cars"));
  EXPECT_EQ(test::ReadFileBytes("cars/NEWCAR.mat"), bytes);

  test::WriteFileBytes("cars/NEWCAR.mat", Bytes(1000, 3));
  SavePictures();
  EXPECT_EQ(test::ReadFileBytes("cars/NEWCAR.mat"), bytes);
  EXPECT_EQ(fs::file_size("cars/NEWCAR.mat"), 450u);
  EXPECT_TRUE(HiddenFiles("cars").empty());
  EXPECT_EQ(host.output, "");
}

TEST_F(CarFileTest, SavingReadsTheGridsAndKeepsPanelAndColour) {
  const Bytes bytes = CarBytes(9);
  Show(1, Half(bytes, 0));
  Show(2, Half(bytes, 225));
  currentPanel = 3;
  currentColour = 11;
  currentColumn = 4;
  currentRow = 6;
  SavePictures();
  EXPECT_EQ(currentPanel, 3);
  EXPECT_EQ(currentColour, 11);
  EXPECT_EQ(currentColumn, 15);
  EXPECT_EQ(currentRow, 15);
  EXPECT_EQ(pictureBuffer, Half(bytes, 225));
}

TEST_F(CarFileTest, SavingReplacesALinkInsteadOfWritingThroughIt) {
  fs::create_directory("cars");
  test::WriteFileBytes("precious", Bytes{1, 2, 3});
  fs::create_symlink("../precious", "cars/NEWCAR.mat");
  const Bytes bytes = CarBytes(10);
  Show(1, Half(bytes, 0));
  Show(2, Half(bytes, 225));
  SavePictures();
  EXPECT_FALSE(fs::is_symlink("cars/NEWCAR.mat"));
  EXPECT_EQ(test::ReadFileBytes("cars/NEWCAR.mat"), bytes);
  EXPECT_EQ(test::ReadFileBytes("precious"), (Bytes{1, 2, 3}));
}

TEST_F(CarFileTest, SavingIntoAPlainFileNamedCarsGivesPathNotFound) {
  test::WriteFileBytes("cars", Bytes{1});
  EXPECT_EQ(EndCode(SavePictures), 3);
  EXPECT_EQ(ReportedCode(), 3);
  EXPECT_EQ(test::ReadFileBytes("cars"), Bytes{1});
  EXPECT_TRUE(HiddenFiles(".").empty());
}

// Which DOS error a failed host call of each kind must give.
int ExpectedCode(os::Call call, int error) {
  switch (error) {
    case ENOENT:
      return call == os::Call::kOpen ? 2 : 3;
    case EACCES:
      return 5;
    case EMFILE:
      return 4;
    case ENOSPC:
      return 101;
    case EROFS:
      return 150;
    case EIO:
      return call == os::Call::kRead                                ? 161
             : call == os::Call::kWrite || call == os::Call::kFlush ? 160
                                                                    : 162;
  }
  return -2;
}

const int kErrors[] = {ENOENT, EACCES, EMFILE, ENOSPC, EROFS, EIO};

TEST_F(CarFileTest, AFailureAtAnyCallOfLoadingIsReportedAndChangesNothing) {
  const Bytes bytes = CarBytes(11);
  const CarPicture untouched = Filled(9);
  std::set<os::Call> hit;
  for (int error : kErrors) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE("errno " + std::to_string(error) + " at call " + std::to_string(n));
      pc::CloseProgramFiles();  // the last run's, as its end would (Windows removes no open file)
      fs::remove_all("cars");
      PlaceCarToLoad(bytes);
      ShowAll(9);
      host.output.clear();
      os::faults::Reset();
      os::faults::FailCall(n, error);
      const int code = EndCode(LoadPictures);
      if (!os::faults::FailedCall()) {
        EXPECT_EQ(code, -1);
        // Every call of a load: FileExists and Reset each list the folder and "cars" to match
        // the names, then the open, a read for each picture and the close.
        EXPECT_EQ(os::faults::CallCount(), 8);
        break;
      }
      const os::Call call = *os::faults::FailedCall();
      SCOPED_TRACE(std::string(os::CallName(call)));
      hit.insert(call);
      EXPECT_EQ(test::ReadFileBytes("cars/CAR1.MAT"), bytes);
      EXPECT_TRUE(HiddenFiles("cars").empty());
      if (call == os::Call::kListFolder) {
        // A folder that cannot be listed hides the file, or its names are taken as written
        // ("CAR1.mat" for CAR1.MAT: not found). Either one car shows whole, or none.
        const CarPicture left = Shown(1), right = Shown(2);
        const bool fromFile = left == Half(bytes, 0) && right == Half(bytes, 225);
        const bool defaults = left == DefaultPicture(SetDefaultLeftPicture) &&
                              right == DefaultPicture(SetDefaultRightPicture);
        if (code == -1) {
          EXPECT_TRUE(fromFile || defaults);
        } else {
          EXPECT_EQ(code, 2);
          EXPECT_EQ(left, untouched);
          EXPECT_EQ(right, untouched);
        }
        continue;
      }
      EXPECT_EQ(code, ExpectedCode(call, error));
      EXPECT_EQ(ReportedCode(), code);
      if (call == os::Call::kOpen) {
        EXPECT_EQ(Shown(1), untouched);
      }
      EXPECT_EQ(Shown(2), untouched);
    }
  }
  EXPECT_EQ(hit, (std::set<os::Call>{os::Call::kListFolder, os::Call::kOpen, os::Call::kRead,
                                     os::Call::kClose}));
}

TEST_F(CarFileTest, AFailureAtAnyCallOfSavingKeepsTheOldFileAndLeavesNoTemporary) {
  const Bytes old = CarBytes(12);
  const Bytes bytes = CarBytes(13);
  std::set<os::Call> hit;
  for (bool folderThere : {true, false}) {
    for (int error : kErrors) {
      for (int n = 1;; ++n) {
        SCOPED_TRACE(std::string(folderThere ? "folder there" : "no folder") + ", errno " +
                     std::to_string(error) + " at call " + std::to_string(n));
        fs::remove_all("cars");
        if (folderThere) {
          fs::create_directory("cars");
          test::WriteFileBytes("cars/NEWCAR.mat", old);
        }
        Show(1, Half(bytes, 0));
        Show(2, Half(bytes, 225));
        host.output.clear();
        os::faults::Reset();
        os::faults::FailCall(n, error);
        std::string flushed;  // the folder the last folder flush was asked for
        os::faults::WatchPaths([&flushed](os::Call c, std::string_view path) {
          if (c == os::Call::kFlushFolder) flushed = path;
        });
        const int code = EndCode(SavePictures);
        os::faults::WatchPaths(nullptr);
        EXPECT_TRUE(HiddenFiles("cars").empty());
        EXPECT_TRUE(HiddenFiles(".").empty());
        if (!os::faults::FailedCall()) {
          EXPECT_EQ(code, -1);
          EXPECT_EQ(test::ReadFileBytes("cars/NEWCAR.mat"), bytes);
          break;
        }
        const os::Call call = *os::faults::FailedCall();
        SCOPED_TRACE(std::string(os::CallName(call)));
        hit.insert(call);
        if (code == -1) {
          // Only a listing may fail unseen (the folder is then taken as named, or made again),
          // and a folder's flush the user may not make (the rename is all there is then).
          EXPECT_TRUE(call == os::Call::kListFolder ||
                      (call == os::Call::kFlushFolder && error == EACCES));
          EXPECT_EQ(test::ReadFileBytes("cars/NEWCAR.mat"), bytes);
          continue;
        }
        // The open of a save creates the hidden file: a name missing on the way is "path not
        // found", never "file not found".
        EXPECT_EQ(code, call == os::Call::kOpen && error == ENOENT ? 3 : ExpectedCode(call, error));
        EXPECT_EQ(ReportedCode(), code);
        if (call == os::Call::kFlushFolder && flushed == "cars") {
          // The car's folder, after its rename: the new car is in place, not known to be on the
          // disk, and the failure is told all the same.
          EXPECT_EQ(test::ReadFileBytes("cars/NEWCAR.mat"), bytes);
        } else if (folderThere) {
          EXPECT_EQ(test::ReadFileBytes("cars/NEWCAR.mat"), old);
        } else {
          EXPECT_FALSE(fs::exists("cars/NEWCAR.mat"));
        }
      }
    }
  }
  EXPECT_EQ(hit, (std::set<os::Call>{os::Call::kListFolder, os::Call::kMakeFolder, os::Call::kOpen,
                                     os::Call::kWrite, os::Call::kFlush, os::Call::kClose,
                                     os::Call::kRename, os::Call::kFlushFolder}));
}

TEST_F(CarFileTest, AFolderMadeMeanwhileNeverBreaksSaving) {
  const Bytes bytes = CarBytes(14);
  for (int n = 1;; ++n) {
    SCOPED_TRACE("folder made before call " + std::to_string(n));
    fs::remove_all("cars");
    Show(1, Half(bytes, 0));
    Show(2, Half(bytes, 225));
    os::faults::Reset();
    bool made = false;
    os::faults::BeforeCall(n, [&] {
      fs::create_directory("cars");
      made = true;
    });
    EXPECT_EQ(EndCode(SavePictures), -1) << host.output;
    EXPECT_EQ(test::ReadFileBytes("cars/NEWCAR.mat"), bytes);
    if (!made) break;
  }
}

TEST_F(CarFileTest, ACarFileThatComesOrGoesDuringLoadingNeverMixesTwoCars) {
  const Bytes bytes = CarBytes(15);
  const CarPicture untouched = Filled(9);
  for (bool appears : {true, false}) {
    for (int n = 1;; ++n) {
      SCOPED_TRACE(std::string(appears ? "appears" : "vanishes") + " before call " +
                   std::to_string(n));
      fs::remove_all("cars");
      fs::create_directory("cars");
      if (!appears) test::WriteFileBytes("cars/CAR1.MAT", bytes);
      loadName = "CAR1";
      ShowAll(9);
      host.output.clear();
      os::faults::Reset();
      bool changed = false;
      os::faults::BeforeCall(n, [&] {
        if (appears)
          test::WriteFileBytes("cars/CAR1.MAT", bytes);
        else
          fs::remove("cars/CAR1.MAT");
        changed = true;
      });
      const int code = EndCode(LoadPictures);
      const CarPicture left = Shown(1), right = Shown(2);
      const bool fromFile = left == Half(bytes, 0) && right == Half(bytes, 225);
      const bool defaults = left == DefaultPicture(SetDefaultLeftPicture) &&
                            right == DefaultPicture(SetDefaultRightPicture);
      if (code == -1) {
        EXPECT_TRUE(fromFile || defaults);
      } else {
        // Gone between the test and the open: file not found, before anything is painted.
        EXPECT_FALSE(appears);
        EXPECT_EQ(code, 2);
        EXPECT_EQ(left, untouched);
        EXPECT_EQ(right, untouched);
      }
      if (!changed) break;
    }
  }
}

TEST_F(CarFileTest, TheCarFolderIsCheckedBeforeEditing) {
  // A folder it can write in, or none yet: nothing happens and nothing is left behind.
  RequireCarFolder();
  EXPECT_FALSE(fs::exists("cars"));
  fs::create_directory("cars");
  RequireCarFolder();
  EXPECT_TRUE(HiddenFiles("cars").empty());
  EXPECT_TRUE(HiddenFiles(".").empty());
  EXPECT_EQ(host.output, "");

  const struct {
    const char* what;
    bool plainFile;
    int error;  // injected into the probe's open; 0: none
    int code;
  } cases[] = {
      {"a plain file named cars", true, 0, 3},
      {"no permission", false, EACCES, 5},
      {"a read-only disk", false, EROFS, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("cars");
    if (c.plainFile)
      test::WriteFileBytes("cars", Bytes{1});
    else
      fs::create_directory("cars");
    if (c.error != 0) os::faults::FailNextCall(os::Call::kOpen, c.error);
    host.output.clear();
    EXPECT_EQ(EndCode(RequireCarFolder), c.code);
    EXPECT_EQ(ReportedCode(), c.code);
  }
  // Missing, and "." refuses: the folder could never be made.
  fs::remove_all("cars");
  os::faults::FailNextCall(os::Call::kOpen, EACCES);
  EXPECT_EQ(EndCode(RequireCarFolder), 5);
  // Missing, but its name is held by something MkDir will not replace.
#ifdef _WIN32  // no links under wine, no FIFOs on Windows: a device's name
  EXPECT_EQ(EndCode([] { CheckFolderCanBeMade("NUL"); }), 5);
#else
  fs::create_symlink("nowhere", "cars");
  EXPECT_EQ(EndCode(RequireCarFolder), 5);
  EXPECT_TRUE(fs::is_symlink("cars"));
  fs::remove("cars");
  ASSERT_EQ(mkfifo("cars", 0644), 0);
  EXPECT_EQ(EndCode(RequireCarFolder), 5);
  EXPECT_FALSE(fs::is_directory("cars"));
#endif
  // The folder is fine, but a folder holds the car file's name: Rewrite would refuse it.
  fs::remove("cars");
  fs::create_directories("cars/newcar.MAT");
  EXPECT_EQ(EndCode(RequireCarFolder), 5);
  fs::remove("cars/newcar.MAT");
  test::WriteFileBytes("cars/NEWCAR.MAT", Bytes{1});  // a file of that name is replaced
  EXPECT_EQ(EndCode(RequireCarFolder), -1);
}

#ifndef _WIN32  // Linux's flag
// An append-only folder (chattr +a) takes new names but lets none go. Saving in "cars" could make
// its hidden file but never rename it into place, so the check refuses such a "cars" with the
// save's own code, without a probe that could not go again; where "cars" is missing and only its
// parent is append-only, saving makes the folder there and works, and so the check lets it.
TEST_F(CarFileTest, AnAppendOnlyFolderIsRefusedOnlyWhereSavingWouldBe) {
  const Bytes bytes = CarBytes(16);
  Show(1, Half(bytes, 0));
  Show(2, Half(bytes, 225));
  fs::create_directory("cars");
  if (!test::MakeAppendOnly("cars"))
    GTEST_SKIP() << "chattr +a: " << std::strerror(errno) << " (needs root and the flag)";
  EXPECT_EQ(EndCode(RequireCarFolder), 5);
  EXPECT_TRUE(HiddenFiles("cars").empty());
  host.output.clear();
  EXPECT_EQ(EndCode(SavePictures), 5);  // the rename, as the check said
  EXPECT_EQ(ReportedCode(), 5);
  EXPECT_FALSE(fs::exists("cars/NEWCAR.mat"));

  test::TempFolder above;
  test::InFolder inAbove(above.path());
  ASSERT_TRUE(test::MakeAppendOnly(above.path()));
  host.output.clear();
  EXPECT_EQ(EndCode(RequireCarFolder), -1) << host.output;
  EXPECT_TRUE(HiddenFiles(".").empty());
  EXPECT_EQ(EndCode(SavePictures), -1) << host.output;
  EXPECT_EQ(test::ReadFileBytes("cars/NEWCAR.mat"), bytes);
  EXPECT_TRUE(HiddenFiles(".").empty());
  EXPECT_TRUE(HiddenFiles("cars").empty());
}
#endif

}  // namespace
