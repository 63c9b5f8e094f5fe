// The car catalogue on real folders, and the file and folder existence tests.
#include "program/carfile/catalogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pc/heap_limit.h"
#include "pc/runtime.h"
#include "tests/patterns.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;

namespace {

// Each test works in its own temporary folder, made the current one, so a relative path such as
// "cars" and folder / "cars" name the same place.
class CatalogueTest : public test::MachineTest {
 protected:
  void TearDown() override {
    // The catalogue hangs from globals that outlive the fixture, so its entries are released here
    // or the next test would inherit them.
    test::ReleaseCatalogue();
    MachineTest::TearDown();
  }

  // The catalogue's names, walked from its head; checks that the count agrees.
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const CatalogueEntry* entry = catalogueHead; entry != nullptr; entry = entry->next)
      names.push_back(entry->name.Str());
    EXPECT_EQ(static_cast<int>(names.size()), catalogueCount);
    return names;
  }

  // Every file gets the same zero bytes, so a difference in what the scan lists comes from the
  // names alone.
  static void Touch(const fs::path& path) { test::WriteFileBytes(path, std::vector<uint8_t>(450)); }

  test::TempFolder folder;
  // Must stay declared after folder: it is built from folder's path, and members are destroyed in
  // reverse order, so this one goes first.
  test::InFolder inFolder{folder.path()};
};

TEST_F(CatalogueTest, ListsTheCarFilesByBaseName) {
  fs::create_directory("cars");
  // Made out of order on purpose, as the list must come back sorted. XYZ12345 has eight
  // characters, the longest base name listed; LONGNAME9 in the next test has nine and is left out.
  for (const char* name : {"XYZ12345.MAT", "CAR1.MAT", "A.MAT"}) Touch(folder / "cars" / name);
  ScanCatalogue();
  EXPECT_EQ(Names(), (std::vector<std::string>{"A", "CAR1", "XYZ12345"}));
  EXPECT_EQ(catalogueCount, 3);
}

TEST_F(CatalogueTest, ListsOnlyPlainCarFilesWithDosNames) {
  fs::create_directory("CARS");  // the folder is found whatever its case
  Touch(folder / "CARS" / "car1.mat");
  Touch(folder / "CARS" / "Race.Mat");
  fs::create_directory(folder / "CARS" / "X.MAT");
  for (const char* name :
       {".HIDDEN.MAT", ".MAT", "CAR1.BAK", "CAR1.MA", "CAR1.MATX", "LONGNAME9.MAT", "A B.MAT",
        " A.MAT", "\xc3\xa9T\xc3\xa9.MAT", "\x82.MAT", "A\\B.MAT", "..\\UP.MAT", "A\x01.MAT",
        "A\x1b[2J.MAT", "A\r.MAT", "A.B.MAT", "A+.MAT"})
    Touch(folder / "CARS" / name);
  ScanCatalogue();
  // Names come back in upper case whatever their case on disk, and the folder X.MAT is left out
  // although its name fits.
  EXPECT_EQ(Names(), (std::vector<std::string>{"CAR1", "RACE"}));
}

TEST_F(CatalogueTest, NoCarsGiveAnEmptyCatalogue) {
  const struct {
    const char* what;
    void (*make)();
  } cases[] = {
      {"no folder", [] {}},
      {"an empty folder", [] { fs::create_directory("cars"); }},
      {"a folder of other files",
       [] {
         fs::create_directory("cars");
         test::WriteFileBytes("cars/README.TXT", {1});
       }},
      {"a plain file named cars", [] { test::WriteFileBytes("cars", {1}); }},
  };
  CatalogueEntry stale{};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("cars");
    c.make();
    // A false head and count go in before each scan, so the checks pass only if the scan resets
    // both, even when it finds no folder to read.
    catalogueHead = &stale;
    catalogueCount = 99;
    ScanCatalogue();
    EXPECT_EQ(catalogueHead, nullptr);
    EXPECT_EQ(catalogueCount, 0);
  }
}

TEST_F(CatalogueTest, ExistenceTestsTellFilesFromFolders) {
  fs::create_directory("cars");
  Touch(folder / "cars" / "car1.mat");
  fs::create_directory(folder / "cars" / "x.mat");
  test::WriteFileBytes("plain", {1});
  // Paths use DOS backslashes and match in any case: the folder made as x.mat is found as X.MAT,
  // but only by DirectoryExists.
  const struct {
    const char* path;
    bool file;
    bool folder;
  } cases[] = {
      {"cars", false, true},          {"CARS", false, true},
      {"plain", true, true},  // the folder search finds plain files too
      {"cars\\CAR1.MAT", true, true}, {"cars\\car1.mat", true, true},
      {"cars\\X.MAT", false, true},   {"cars\\CAR2.MAT", false, false},
      {"cars\\ .mat", false, false},  // the name of a new car
      {"none", false, false},         {"none\\CAR1.MAT", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileExists(c.path), c.file) << c.path;
    EXPECT_EQ(DirectoryExists(c.path), c.folder) << c.path;
  }
}

TEST_F(CatalogueTest, AFullHeapEndsTheScanWithError203) {
  fs::create_directory("cars");
  Touch(folder / "cars" / "A.MAT");
  Touch(folder / "cars" / "B.MAT");
  SetHeapLimit(sizeof(CatalogueEntry));  // room for one entry
  EXPECT_EQ(EndCode(ScanCatalogue), 203);
  EXPECT_EQ(test::RunTimeReport(host.output), 203) << host.output;
  // A.MAT or B.MAT took the only room; the failed second entry must not be counted.
  EXPECT_EQ(catalogueCount, 1);
}

}  // namespace
