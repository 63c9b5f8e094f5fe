// The program's first frame, for the page to show while the program's code comes and starts:
// the program run to its first wait for input on a host of this tool's own, and that frame drawn
// as the page's host draws it (PresentFrame, into the page's 640 x 480). Built with the page's
// program and run once in node by the site's build (hosts/web/first_frame.py). It writes on
// standard output "WIDTH HEIGHT", the 16 colours as RRGGBB, then a line of colour numbers (hex
// digits) for each row of the frame.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "hosts/window/window_view.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/palette.h"
#include "program/shell/program.h"

namespace {

[[noreturn]] void Fail(const char* message) {
  std::fprintf(stderr, "first_frame: %s\n", message);
  std::exit(1);
}

// The frame the page's host presents first, in blink phase `blinkOn`: colour numbers, a pixel
// each (the palette maps each colour to its own number).
std::vector<uint32_t> Frame(pc::Machine& machine, bool blinkOn) {
  std::array<uint32_t, 16> numbers;
  for (uint32_t i = 0; i < numbers.size(); ++i) numbers[i] = i;
  std::vector<uint32_t> pixels(pc::kScreenWidth * pc::kScreenHeight);
  std::vector<uint8_t> textImage;
  pc::ShownFrame shown;
  pc::PresentFrame(
      machine, blinkOn, numbers, textImage, shown,
      pc::PixelTarget{pixels.data(), pc::kScreenWidth, pc::kScreenWidth, pc::kScreenHeight});
  return pixels;
}

// Takes the frame at the program's first poll, writes it and ends the run there.
class FirstFrameHost final : public pc::Host {
 public:
  void Pump(pc::Machine& machine, const pc::Poll&) override {
    // Drawn on a copy each time, so that both phases start from the same machine.
    pc::Machine on = machine, off = machine;
    const std::vector<uint32_t> frame = Frame(on, true);
    // A page shows its first frame at any moment: one with text that blinks would be one of two.
    if (frame != Frame(off, false)) Fail("the first frame blinks: it depends on when it shows");
    std::printf("%d %d\n", pc::kScreenWidth, pc::kScreenHeight);
    for (size_t i = 0; i < pc::kPaletteRgb.size(); ++i)
      std::printf("%06X%c", pc::kPaletteRgb[i], i + 1 < pc::kPaletteRgb.size() ? ' ' : '\n');
    std::vector<char> row(pc::kScreenWidth + 1, '\n');
    for (int y = 0; y < pc::kScreenHeight; ++y) {
      for (int x = 0; x < pc::kScreenWidth; ++x)
        row[x] = "0123456789ABCDEF"[frame[y * pc::kScreenWidth + x] & 15];
      std::fwrite(row.data(), 1, row.size(), stdout);
    }
    std::fflush(stdout);
    std::exit(std::ferror(stdout) ? 1 : 0);
  }
  void WriteOutput(std::string_view) override {
    Fail("the program wrote on its standard output before its first frame");
  }
};

}  // namespace

int main() {
  FirstFrameHost host;
  pc::RunProgramOn(host, ProgramMain);
  Fail("the program ended without waiting for input");
}
