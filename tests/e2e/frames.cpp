// The end-to-end tests' reference: what the window must show, computed by running the program
// on the script host with the same input the test types, and the text font to read a screen.
//   e2e_frames font                 the 8 x 16 text font, 256 x 16 bytes
//   e2e_frames first                the frame at the program's first wait for input
//   e2e_frames editor NAME X Y [CX,CY ...]
//                                   the frame in the editor after naming a new car NAME, moving
//                                   the mouse to (X, Y) and clicking the left button at each
//                                   (CX, CY) in turn
// A frame is written as "text 640 400\n" or "graphics 640 480\n" and then one colour number a
// pixel, row by row. Run it in an empty folder: the program may write its car file there.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/font_data.h"
#include "platform/script_host.h"
#include "platform/window_view.h"
#include "shell/program.h"

namespace {

void WriteFrame(const pc::Frame& frame) {
  if (frame.mode == pc::VideoMode::kText) {
    std::string image(pc::kTextImageWidth * pc::kTextImageHeight, '\0');
    pc::RenderTextImage(frame.text, true, reinterpret_cast<uint8_t*>(image.data()));
    std::printf("text %d %d\n", pc::kTextImageWidth, pc::kTextImageHeight);
    std::fwrite(image.data(), 1, image.size(), stdout);
  } else {
    std::printf("graphics %d %d\n", pc::kScreenWidth, pc::kScreenHeight);
    std::fwrite(frame.pixels.data(), 1, frame.pixels.size(), stdout);
  }
}

int Usage() {
  std::fprintf(stderr, "usage: e2e_frames font | first | editor NAME X Y [CX,CY ...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string_view what = argv[1];
  if (what == "font") {
    std::fwrite(pc::kFont8x16, 1, sizeof pc::kFont8x16, stdout);
    return 0;
  }
  pc::ScriptHost host;
  if (what == "first") {
    host.Capture().Close();
  } else if (what == "editor" && argc >= 5) {
    host.Enter().Keys(argv[2]).Enter().Move(std::atoi(argv[3]), std::atoi(argv[4]));
    for (int i = 5; i < argc; ++i) {
      int x = 0, y = 0;
      if (std::sscanf(argv[i], "%d,%d", &x, &y) != 2) return Usage();
      host.Move(x, y).Click(x, y);
    }
    host.Capture().Close();
  } else {
    return Usage();
  }
  host.Run(ProgramMain);
  if (host.frames.empty()) {
    std::fprintf(stderr, "e2e_frames: the program never waited for that input (exit code %d)\n",
                 host.exitCode);
    return 1;
  }
  WriteFrame(host.frames.back());
  return 0;
}
