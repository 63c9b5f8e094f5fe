// A fixed scripted session of the whole program on the test host, in a temporary folder of its
// own: a refused name, the list, a copy, painting, the tools, RESET and EXIT. Built optimised for
// valgrind's memcheck; exits 0 when the car file holds what the grids showed. With --record FILE
// it also writes the whole session to FILE (every frame after every step, the driver's calls, the
// output, the exit and the car file's bytes), so that two builds can be compared byte for byte.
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
#include "pc/mouse_driver.h"
#include "program/shell/program.h"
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

// The session's steps, each followed by a captured frame when the session is recorded.
void Script(pc::ScriptHost& s, bool capture) {
  const auto step = [&](auto&& add) {
    add();
    if (capture) s.Capture();
  };
  if (capture) s.Capture();
  // A new car named like an existing one is refused; then "Modify existing cars", the second
  // car of the list, copied as VALGRIND.
  auto click = [&](test::Point at, uint16_t buttons = 1) {
    step([&] { s.Click(at.x, at.y, buttons); });
  };
  step([&] { s.Enter(); });
  step([&] { s.Keys("base"); });
  step([&] { s.Enter(); });
  step([&] { s.Key('x'); });
  step([&] { s.Enter(); });
  step([&] { s.Down(); });
  step([&] { s.Enter(); });
  step([&] { s.Down(); });
  step([&] { s.Enter(); });
  step([&] { s.Keys("valgrind"); });
  step([&] { s.Enter(); });
  for (int colour = 0; colour < 16; ++colour) {
    // A colour, a move, then a cell of each grid on a diagonal (colour 15: just beside each grid).
    click(test::PaletteColour(colour));
    step([&] { s.Move(100 + colour, 100 + 3 * colour); });
    click(test::CellCentre(1, colour + 1, colour % 15 + 1));
    click(test::CellCentre(2, 15 - colour, colour % 15 + 1), 2);
  }
  click(test::kMirror), click(test::kCopyToLeft), click(test::kReset);
  click(test::CellCentre(1, 3, 3)), click(test::kCopyToRight), click(test::kMirror);
  click(test::kExit);
}

// The whole session as bytes: frames, driver calls, output and exit, the car file.
void Record(const pc::ScriptHost& s, const std::vector<uint8_t>& saved, const char* path) {
  std::ofstream out(path, std::ios::binary);
  for (const pc::Frame& f : s.frames) {
    out << "frame " << int(f.mode) << ' ' << f.text.cursorColumn << ' ' << f.text.cursorRow << ' '
        << f.text.cursorHidden << '\n';
    for (const pc::TextCell& c : f.text.cells)
      out.put(static_cast<char>(c.ch)).put(static_cast<char>(c.attr));
    out.write(reinterpret_cast<const char*>(f.pixels.data()), static_cast<long>(f.pixels.size()));
    out << "\nmouse " << f.mouse.hideLevel << ' ' << f.mouse.x << ' ' << f.mouse.y << ' '
        << f.mouse.buttons << '\n';
  }
  for (const pc::DriverCall& c : pc::DriverCallLog())
    out << "call " << c.in.ax << ' ' << c.in.bx << ' ' << c.in.cx << ' ' << c.in.dx << ' '
        << c.in.es << " -> " << c.out.ax << ' ' << c.out.bx << ' ' << c.out.cx << ' ' << c.out.dx
        << " x" << c.repeats << '\n';
  out << "exit " << s.ended << ' ' << s.exitCode << " output[" << s.output << "]\n";
  out << "car " << saved.size() << '\n';
  out.write(reinterpret_cast<const char*>(saved.data()), static_cast<long>(saved.size()));
}

}  // namespace

int main(int argc, char** argv) {
  const char* record = argc == 3 && std::string(argv[1]) == "--record" ? argv[2] : nullptr;
  if (argc != 1 && record == nullptr) return Fail("usage: quardovin_scenario [--record FILE]");
  const std::string recordPath = record != nullptr ? fs::absolute(record).string() : "";
  std::string folder = (fs::temp_directory_path() / "quardovin-scenario-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) return Fail("no temporary folder");
  fs::current_path(folder);
  fs::create_directory("cars");
  for (int car = 0; car < 2; ++car) {
    std::ofstream out(car == 0 ? "cars/BASE.MAT" : "cars/OTHER.MAT", std::ios::binary);
    for (int i = 0; i < 450; ++i) out.put(static_cast<char>((i * 7 + i / 15 + car * 3) % 16));
  }

  pc::ScriptHost host;
  Script(host, record != nullptr);
  host.Run(ProgramMain);

  int result = 0;
  std::ifstream in("cars/VALGRIND.mat", std::ios::binary);
  const std::vector<uint8_t> saved{std::istreambuf_iterator<char>(in), {}};
  if (!host.ended || host.exitCode != 0 || !host.output.empty())
    result = Fail("the session did not end by EXIT");
  else if (saved != ShownCar())
    result = Fail("the car file is not what the grids show");
  if (record != nullptr) Record(host, saved, recordPath.c_str());
  fs::current_path("/");
  fs::remove_all(folder);
  return result;
}
