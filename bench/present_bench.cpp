// What presenting costs: the plane (or the text screen) scaled into a window-sized 32-bit buffer,
// as the window does for every changed frame.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/window_view.h"

namespace {

// A window-sized buffer and a busy plane with the pointer shown over it.
struct Scene {
  explicit Scene(int scale)
      : width(pc::kScreenWidth * scale),
        height(pc::kScreenHeight * scale),
        pixels(static_cast<size_t>(width) * height) {
    for (int y = 0; y < pc::kScreenHeight; ++y)
      for (int x = 0; x < pc::kScreenWidth; ++x)
        plane[static_cast<size_t>(y) * pc::kScreenWidth + x] =
            static_cast<uint8_t>((x / 20 + y / 20) & 15);
    mouse.hideLevel = 0;
    mouse.x = 300, mouse.y = 200;
    mouse.shape.screenMask.fill(0x3FFF);
    mouse.shape.cursorMask.fill(0x4000);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = pc::kPaletteRgb[i];
  }
  pc::PixelTarget Target() { return {pixels.data(), width, width, height}; }
  int width, height;
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> plane = std::vector<uint8_t>(pc::kScreenWidth * pc::kScreenHeight);
  pc::MouseDriverState mouse;
  std::array<uint32_t, 16> palette;
};

const pc::Rect kWhole{0, 0, pc::kScreenWidth - 1, pc::kScreenHeight - 1};

// A whole changed graphics frame (a mode switch, RESET, a resize).
void BM_PresentWholeFrame(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  const pc::Box box = pc::PictureBox(scene.width, scene.height);
  for (auto _ : state) {
    pc::RenderScaled(scene.plane.data(), pc::kScreenWidth, pc::kScreenHeight, kWhole, box,
                     scene.palette, &scene.mouse, scene.Target());
    benchmark::DoNotOptimize(scene.pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * scene.width * scene.height);
}
BENCHMARK(BM_PresentWholeFrame)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// One painted cell and its preview pixel: the frame a click makes.
void BM_PresentPaintedCell(benchmark::State& state) {
  Scene scene(2);
  const pc::Box box = pc::PictureBox(scene.width, scene.height);
  pc::Rect cell;
  cell.Add(21, 21, 150 + 2, 350 + 2);
  for (auto _ : state) {
    pc::RenderScaled(scene.plane.data(), pc::kScreenWidth, pc::kScreenHeight, cell, box,
                     scene.palette, &scene.mouse, scene.Target());
    benchmark::DoNotOptimize(scene.pixels.data());
  }
}
BENCHMARK(BM_PresentPaintedCell)->Unit(benchmark::kMicrosecond);

// A changed text screen: drawn through the font, then scaled to 2x.
void BM_PresentTextScreen(benchmark::State& state) {
  Scene scene(2);
  pc::TextScreen text;
  for (size_t i = 0; i < text.cells.size(); ++i)
    text.cells[i] = {static_cast<uint8_t>('A' + i % 26), static_cast<uint8_t>(0x70 | (i & 0x80))};
  std::vector<uint8_t> image(pc::kTextImageWidth * pc::kTextImageHeight);
  const pc::Box box = pc::PictureBox(scene.width, scene.height);
  const pc::Rect whole{0, 0, pc::kTextImageWidth - 1, pc::kTextImageHeight - 1};
  for (auto _ : state) {
    pc::RenderTextImage(text, true, image.data());
    pc::RenderScaled(image.data(), pc::kTextImageWidth, pc::kTextImageHeight, whole, box,
                     scene.palette, nullptr, scene.Target());
    benchmark::DoNotOptimize(scene.pixels.data());
  }
}
BENCHMARK(BM_PresentTextScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
