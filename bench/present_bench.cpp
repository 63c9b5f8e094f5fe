// What presenting costs: the window's PresentFrame, the code the SDL host runs for every changed
// frame, drawing the plane with the pointer (or the text screen) into a window-sized 32-bit
// buffer as the window surface has it.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "hosts/window/window_view.h"
#include "pc/machine.h"
#include "pc/mouse_driver.h"

namespace {

// A window-sized buffer at a whole multiple of 640 x 480, already showing a busy plane with the
// pointer over it.
struct Scene {
  explicit Scene(int scale)
      : width(pc::kScreenWidth * scale),
        height(pc::kScreenHeight * scale),
        pixels(static_cast<size_t>(width) * height),
        machine(std::make_unique<pc::Machine>()) {
    machine->mode = pc::VideoMode::kGraphics;
    for (int y = 0; y < pc::kScreenHeight; ++y)
      for (int x = 0; x < pc::kScreenWidth; ++x)
        machine->plane.Set(x, y, static_cast<uint8_t>((x / 20 + y / 20) & 15));
    pc::MouseDriverState& mouse = machine->mouse;
    mouse.hideLevel = 0;
    mouse.x = 300, mouse.y = 200;
    mouse.shape.screenMask.fill(0x3FFF);
    mouse.shape.cursorMask.fill(0x4000);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = pc::kPaletteRgb[i];
    Present(true);
  }
  std::vector<pc::Box> Present(bool blinkOn) {
    return pc::PresentFrame(*machine, blinkOn, palette, textImage, shown,
                            {pixels.data(), width, width, height});
  }
  int width, height;
  std::vector<uint32_t> pixels;
  std::unique_ptr<pc::Machine> machine;
  std::array<uint32_t, 16> palette;
  std::vector<uint8_t> textImage;
  pc::ShownFrame shown;
};

// A whole changed graphics frame (RESET, a tool, the editor screen drawn), pointer included.
void BM_PresentWholeFrame(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    scene.machine->plane.Touch(0, 0, pc::kScreenWidth - 1, pc::kScreenHeight - 1);
    benchmark::DoNotOptimize(scene.Present(true));
  }
  state.SetItemsProcessed(state.iterations() * scene.width * scene.height);
}
BENCHMARK(BM_PresentWholeFrame)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The frame a click on a cell makes: the cell and its preview pixel painted, the pointer hidden
// and shown again.
void BM_PresentPaintedCell(benchmark::State& state) {
  Scene scene(2);
  pc::Machine& machine = *scene.machine;
  machine.mouse.x = 30, machine.mouse.y = 30;
  ++machine.mouse.version;
  scene.Present(true);
  for (auto _ : state) {
    machine.plane.Touch(21, 21, 39, 39);
    machine.plane.Touch(152, 352, 152, 352);
    ++machine.mouse.version;
    benchmark::DoNotOptimize(scene.Present(true));
  }
}
BENCHMARK(BM_PresentPaintedCell)->Unit(benchmark::kMicrosecond);

// Fills the text screen with letters whose colours depend on `shift`, so that two shifts differ
// in every cell.
void FillText(pc::TextScreen& text, int shift) {
  for (size_t i = 0; i < text.cells.size(); ++i)
    text.cells[i] = {static_cast<uint8_t>('A' + (i + shift) % 26),
                     static_cast<uint8_t>(0x70 | ((i + shift) & 0x0F))};
  ++text.version;
}

// A whole changed text screen: drawn through the font, then scaled to 2x.
void BM_PresentTextScreen(benchmark::State& state) {
  Scene scene(2);
  pc::Machine& machine = *scene.machine;
  machine.mode = pc::VideoMode::kText;
  machine.text.cursorHidden = true;
  FillText(machine.text, 0);
  scene.Present(true);
  int shift = 0;
  for (auto _ : state) {
    FillText(machine.text, ++shift);
    benchmark::DoNotOptimize(scene.Present(true));
  }
}
BENCHMARK(BM_PresentTextScreen)->Unit(benchmark::kMicrosecond);

// A blink of the menu's warning: only its cells change with the phase.
void BM_PresentBlink(benchmark::State& state) {
  Scene scene(2);
  pc::Machine& machine = *scene.machine;
  machine.mode = pc::VideoMode::kText;
  for (auto& cell : machine.text.cells) cell = {' ', 0x70};
  const char warning[] = "THERE AREN'T FILES";
  for (int i = 0; warning[i] != '\0'; ++i)
    machine.text.At(14 + i, 14) = {static_cast<uint8_t>(warning[i]), 0x80 | 0x70};
  machine.text.cursorHidden = true;
  scene.Present(true);
  bool blinkOn = true;
  for (auto _ : state) {
    blinkOn = !blinkOn;
    benchmark::DoNotOptimize(scene.Present(blinkOn));
  }
}
BENCHMARK(BM_PresentBlink)->Unit(benchmark::kMicrosecond);

}  // namespace
