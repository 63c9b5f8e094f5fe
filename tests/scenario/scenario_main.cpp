// A fixed scripted session of the whole program on the test host, in a temporary folder of its
// own: a refused name, the list, a copy, painting, the tools, RESET and EXIT. Built optimised for
// valgrind's memcheck; exits 0 when the car file holds what the grids showed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "hosts/script/script_host.h"
#include "pc/machine.h"
#include "shell/program.h"
#include "tests/editor_geometry.h"

namespace {

namespace fs = std::filesystem;

int Fail(const char* what) {
  std::fprintf(stderr, "scenario: %s\n", what);
  return 2;
}

// Both pictures as the plane shows them at the cells' centres, in the car file's layout.
std::vector<uint8_t> ShownCar() {
  std::vector<uint8_t> car;
  for (int panel = 0; panel < 2; ++panel)
    for (int c = 1; c <= 15; ++c)
      for (int r = 1; r <= 15; ++r)
        car.push_back(pc::TheMachine().plane.Get(test::CellCentre(panel + 1, c, r).x,
                                                 test::CellCentre(panel + 1, c, r).y));
  return car;
}

void Script(pc::ScriptHost& s) {
  // A new car named like an existing one is refused; then "Modify existing cars", the second
  // car of the list, copied as VALGRIND.
  s.Enter().Keys("base").Enter().Key('x').Enter();
  s.Down().Enter().Down().Enter().Keys("valgrind").Enter();
  auto click = [&s](test::Point at, uint16_t buttons = 1) { s.Click(at.x, at.y, buttons); };
  for (int colour = 0; colour < 16; ++colour) {
    // A colour, then a cell of each grid on a diagonal (colour 15: just beside each grid).
    click(test::PaletteColour(colour));
    click(test::CellCentre(1, colour + 1, colour % 15 + 1));
    click(test::CellCentre(2, 15 - colour, colour % 15 + 1), 2);
  }
  click(test::kMirror), click(test::kCopyToLeft), click(test::kReset);
  click(test::CellCentre(1, 3, 3)), click(test::kCopyToRight), click(test::kMirror);
  click(test::kExit);
}

}  // namespace

int main() {
  std::string folder = (fs::temp_directory_path() / "quardovin-scenario-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return Fail("no temporary folder");
  fs::current_path(folder);
  fs::create_directory("cars");
  for (int car = 0; car < 2; ++car) {
    std::ofstream out(car == 0 ? "cars/BASE.MAT" : "cars/OTHER.MAT", std::ios::binary);
    for (int i = 0; i < 450; ++i) out.put(static_cast<char>((i * 7 + i / 15 + car * 3) % 16));
  }

  pc::ScriptHost host;
  Script(host);
  host.Run(ProgramMain);

  int result = 0;
  std::ifstream in("cars/VALGRIND.mat", std::ios::binary);
  const std::vector<uint8_t> saved{std::istreambuf_iterator<char>(in), {}};
  if (!host.ended || host.exitCode != 0 || !host.output.empty())
    result = Fail("the session did not end by EXIT");
  else if (saved != ShownCar())
    result = Fail("the car file is not what the grids show");
  fs::current_path("/");
  fs::remove_all(folder);
  return result;
}
