// Fuzz target: any stream of presses into the editor (any points, any buttons, aimed at cells,
// the palette, the tools, RESET, EXIT or anywhere, with drags between press and release), ended by
// EXIT. After every click the previews equal the grids; RESET brings back the pictures editing
// began with; after EXIT the car file holds exactly what the grids show.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "hosts/script/script_host.h"
#include "program/shell/program.h"
#include "tests/editor_geometry.h"

namespace {

constexpr size_t kMaxClicks = 300;

// Where a press is aimed: a point anywhere, or a part of the screen by its centre. The first
// eight take turns; EXIT, which ends the run, has one aim byte of 128 to itself.
enum Aim {
  kAnywhere,
  kLeftCell,
  kRightCell,
  kPalette,
  kMirror,
  kCopyToLeft,
  kCopyToRight,
  kReset,
  kExit
};
constexpr uint8_t kExitAim = 0x7F;

// The middle of each tool's button, by aim.
constexpr int kToolX[] = {0,
                          0,
                          0,
                          0,
                          test::kMirror.x,
                          test::kCopyToLeft.x,
                          test::kCopyToRight.x,
                          test::kReset.x,
                          test::kExit.x};

// The car each run starts from, with bytes above 15 so that loading must take them modulo 16.
std::vector<uint8_t> BaseCar() {
  std::vector<uint8_t> bytes(450);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + i / 15);
  return bytes;
}

// The pictures both grids showed when editing began.
fuzz::Car startCar;

void Check(bool afterReset) {
  const std::string mismatch = fuzz::GridMismatch(false);
  fuzz::Require(mismatch.empty(), "after a click the previews equal the grids: " + mismatch);
  if (afterReset) fuzz::Require(fuzz::ShownCar() == startCar, "RESET brings the start back");
}

// The names in a folder but "." and "..".
std::set<std::string> NamesIn(const char* folder) {
  std::set<std::string> names;
  DIR* dir = ::opendir(folder);
  fuzz::Require(dir != nullptr, "the folder can be listed");
  while (const dirent* entry = ::readdir(dir)) names.insert(entry->d_name);
  ::closedir(dir);
  names.erase(".");
  names.erase("..");
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnterPrivateFolder();
  fuzz::RemoveAll("cars");
  fuzz::Require(::mkdir("cars", 0777) == 0, "cars can be made");
  const std::vector<uint8_t> base = BaseCar();
  fuzz::WriteFile("cars/BASE.MAT", base.data(), base.size());
  fuzz::ResetProgram();

  pc::ScriptHost host;
  const bool copy = size > 0 && (data[0] & 1);
  if (copy)
    host.Down().Enter().Enter().Keys("out").Enter();
  else
    host.Enter().Keys("out").Enter();
  host.Call([] { startCar = fuzz::ShownCar(); });

  size_t clicks = 0;
  for (size_t i = 1; i + 4 <= size && clicks < kMaxClicks; i += 4, ++clicks) {
    const uint8_t op = data[i], a = data[i + 1], b = data[i + 2], c = data[i + 3];
    const Aim aim = (op & 0x7F) == kExitAim ? kExit : static_cast<Aim>((op & 0x7F) % kExit);
    const uint16_t buttons = static_cast<uint16_t>(1 + (c >> 3) % 7);
    int x = 0, y = 0;
    switch (aim) {
      case kAnywhere:
        x = (a | (c & 3) << 8) % 640;
        y = (b | ((c >> 2) & 1) << 8) % 480;
        break;
      case kLeftCell:
      case kRightCell:
        x = test::CellLeft(aim == kRightCell ? 2 : 1, a % 15 + 1) + b % test::kCellInside;
        y = test::CellTop(b / 15 % 15 + 1) + c % test::kCellInside;
        break;
      case kPalette:
        x = test::PaletteColour(a % 16).x - 9 + b % 19;
        y = test::kBarTop + c % 19;
        break;
      default:
        x = kToolX[aim] + static_cast<int>(a % 39) - 19;
        y = test::kBarTop + b % 19;
    }
    if (op & 0x80) {
      // A drag: the press counts where it happens, wherever the release is.
      host.Press(x, y, buttons).Move(b % 640, a % 480).Release(b % 640, a % 480);
    } else {
      host.Click(x, y, buttons);
    }
    const bool reset = aim == kReset;
    host.Call([reset] { Check(reset); });
  }
  host.Click(test::kExit.x, test::kExit.y);
  host.Run(ProgramMain);

  fuzz::Require(host.ended && host.exitCode == 0 && host.output.empty(), "EXIT ends quietly");
  const std::string mismatch = fuzz::GridMismatch(true);
  fuzz::Require(mismatch.empty(), "every cell is one colour and its preview agrees: " + mismatch);
  const fuzz::Car shown = fuzz::ShownCar();
  const auto saved = fuzz::ReadFile("cars/OUT.mat");
  fuzz::Require(saved == std::vector<uint8_t>(shown.begin(), shown.end()),
                "the car file holds what the grids show");
  fuzz::Require(fuzz::ReadFile("cars/BASE.MAT") == base, "the car copied from stays as it was");
  fuzz::Require(NamesIn("cars") == std::set<std::string>{"BASE.MAT", "OUT.mat"},
                "cars holds the old car and the new one, and no hidden file is left");
  return 0;
}
