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

namespace {

namespace fs = std::filesystem;

constexpr int kBarY = 469;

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
        car.push_back(pc::TheMachine().plane.Get(panel * 339 + 20 * c - 10, 20 * r - 10));
  return car;
}

void Script(pc::ScriptHost& s) {
  // A new car named like an existing one is refused; then "Modify existing cars", the second
  // car of the list, copied as VALGRIND.
  s.Enter().Keys("base").Enter().Key('x').Enter();
  s.Down().Enter().Down().Enter().Keys("valgrind").Enter();
  for (int colour = 0; colour < 16; ++colour) {
    s.Click(20 * colour + 10, kBarY);
    s.Click(20 * colour + 10, 20 * colour % 300 + 10);
    s.Click(339 + 20 * (15 - colour) - 10, 20 * colour % 300 + 10, 2);
  }
  s.Click(419, kBarY).Click(469, kBarY).Click(569, kBarY);  // mirror, copy to left, RESET
  s.Click(50, 50).Click(519, kBarY).Click(419, kBarY);      // paint, copy to right, mirror
  s.Click(619, kBarY);                                      // EXIT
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
