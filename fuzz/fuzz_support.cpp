// The fuzz targets' shared helpers.
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "os/file_faults.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/graph.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/mouse_driver.h"
#include "pc/power_on.h"
#include "pc/runtime.h"
#include "pc/start_values_kept.h"
#include "program/carfile/car_file.h"
#include "program/carfile/car_names.h"
#include "program/carfile/car_picture.h"
#include "program/carfile/catalogue.h"
#include "program/mouse/mouse.h"
#include "program/mouse/push_button.h"
#include "program/screen/cell_state.h"
#include "program/screen/editor_screen.h"
#include "program/shell/program.h"
#include "tests/editor_geometry.h"

namespace fuzz {
namespace {

// The process's private folder; empty until it is made.
std::string privateFolder;

// Registered with atexit by EnterPrivateFolder. It steps out to "/" first because the folder to
// delete is still the current directory. Errors are ignored, as nothing can act on them at exit.
void RemovePrivateFolder() {
  if (privateFolder.empty()) return;
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  RemoveAll(privateFolder);
}

uint8_t Pixel(test::Point at) {
  return pc::TheMachine().plane.Get(at.x, at.y);
}

}  // namespace

// Later calls return at once, so a target may call this on every input and the whole process
// shares one folder.
void EnterPrivateFolder() {
  if (!privateFolder.empty()) return;
  // A name of its own: create_directory makes only a folder that was not there.
  std::random_device random;
  for (int attempt = 0; attempt < 100 && privateFolder.empty(); ++attempt) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("quardovin-fuzz-" + std::to_string(random()) + std::to_string(random()));
    // A name already taken makes create_directory return false, which leaves privateFolder empty,
    // and the next attempt draws two new numbers.
    if (std::filesystem::create_directory(folder)) privateFolder = folder.string();
  }
  Require(!privateFolder.empty(), "a private folder can be made");
  std::filesystem::current_path(privateFolder);
  std::atexit(RemovePrivateFolder);
}

const std::string& PrivateFolder() {
  return privateFolder;
}

// Call this before setting loadName or other program globals, since the restore below puts them
// back to their start values.
void ResetProgram() {
  // What a previous run kept until its end; nothing else points at it any more.
  while (catalogueHead != nullptr) {
    // The link is read before Dispose, because the entry can't be read once released.
    CatalogueEntry* next = catalogueHead->next;
    Dispose(catalogueHead);
    catalogueHead = next;
  }
  // Released without Done: erasing would draw, and graphics may be closed by now.
  Dispose(continueButton);
  // Every global of the program and the PC as at load (each unit names its own), then the PC
  // as at power-on.
  pc::RestoreStartValues();
  pc::PowerOn();
  os::faults::Reset();
}

// Cells go column by column, left panel first. Panel 2, column 3, row 4 lands at 225 + 30 + 3 =
// 258, and the last cell of panel 2 at 225 + 210 + 14 = 449.
Car ShownCar() {
  Car car{};
  for (int panel = 1; panel <= 2; ++panel)
    for (int c = 1; c <= 15; ++c)
      for (int r = 1; r <= 15; ++r)
        car[(panel - 1) * 225 + (c - 1) * 15 + (r - 1)] = Pixel(test::CellCentre(panel, c, r));
  return car;
}

// The preview pixel is compared with the cell's centre first; with wholeInterior set, the cell's
// remaining pixels follow. Clearing `same` ends both pixel loops at the first difference.
std::string GridMismatch(bool wholeInterior) {
  for (int panel = 1; panel <= 2; ++panel)
    for (int c = 1; c <= 15; ++c)
      for (int r = 1; r <= 15; ++r) {
        const uint8_t centre = Pixel(test::CellCentre(panel, c, r));
        bool same = Pixel(test::PreviewPixel(panel, c, r)) == centre;
        for (int x = test::CellLeft(panel, c);
             wholeInterior && same && x < test::CellLeft(panel, c) + test::kCellInside; ++x)
          for (int y = test::CellTop(r); same && y < test::CellTop(r) + test::kCellInside; ++y)
            same = Pixel({x, y}) == centre;
        if (!same)
          return "panel " + std::to_string(panel) + " column " + std::to_string(c) + " row " +
                 std::to_string(r);
      }
  return {};
}

// abort skips atexit handlers, so a broken property leaves the private folder and its files on
// disk.
void Require(bool holds, std::string_view what) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  Require(out.good(), "a test file can be written");
}

// A file that can't be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Owner rights are added to each entry before the walk descends into it, so that locked folders
// can be emptied. With nofollow a link's target keeps its own permissions, and remove_all deletes
// the link, not what it leads to.
void RemoveAll(const std::string& path) {
  std::error_code ignored;
  for (auto& entry : std::filesystem::recursive_directory_iterator(path, ignored))
    std::filesystem::permissions(
        entry.path(), std::filesystem::perms::owner_all,
        std::filesystem::perm_options::add | std::filesystem::perm_options::nofollow, ignored);
  std::filesystem::remove_all(path, ignored);
}

// Lower case, dots, spaces and bytes above 127 all fail: "CAR-1" passes, "Car1" and "CAR.1" do
// not.
bool IsCatalogueName(std::string_view name) {
  if (name.empty() || name.size() > 8) return false;
  for (char c : name) {
    const bool upper = c >= 'A' && c <= 'Z';
    const bool digit = c >= '0' && c <= '9';
    if (!upper && !digit && std::string_view("!#$%&'()-@^_`{}~").find(c) == std::string_view::npos)
      return false;
  }
  return true;
}

void OpenEditorAndLoad() {
  // Detect leaves the choice of driver and mode to InitGraph, so the 0 in mode requests nothing.
  int16_t driver = Detect, mode = 0;
  InitGraph(driver, mode, "");
  DrawEditorScreen();
  LoadPictures();
}

}  // namespace fuzz
