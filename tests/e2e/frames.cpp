// The end-to-end tests' reference: what the window must show, computed by running the program
// on the script host with the same input the test types, and the text font to read a screen.
//   e2e_frames font                 the 8 x 16 text font, 256 x 16 bytes
//   e2e_frames [OPTIONS] first      the frame at the program's first wait for input
//   e2e_frames [OPTIONS] menu STEP ...
//                                   the frame after the keys of the steps: Up, Down, Return and
//                                   BackSpace are those keys, any other step is typed as text
//   e2e_frames [OPTIONS] editor NAME X Y [CX,CY ...]
//                                   the frame in the editor after naming a new car NAME, moving
//                                   the mouse to (X, Y) and clicking the left button at each
//                                   (CX, CY) in turn
//   e2e_frames [OPTIONS] modify CARFILE NAME X Y [CX,CY ...]
//                                   the same for a copy of CARFILE: CARFILE is put into cars/,
//                                   "Modify existing cars" is taken (Down, Enter), the first
//                                   entry of the list picked (Enter) and the copy named NAME
// OPTIONS:
//   --car FILE    puts a copy of FILE into cars/ before the run (may be given more than once)
//   --blink-off   draws a text frame in the blink phase that hides blinking characters
//   --no-pointer  draws a graphics frame without the driver's pointer, as a screenshot takes it
//   --saved       (editor, modify) clicks EXIT after the clicks and writes the 450 bytes of the
//                 car file the program saved instead of a frame
// A frame is written as "text 640 400\n" or "graphics 640 480\n" and then one colour number a
// pixel, row by row. Run it in an empty folder: the program makes cars/ and its car file there.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/script/script_host.h"
#include "hosts/window/window_view.h"
#include "pc/font_data.h"
#include "program/shell/program.h"

namespace {

// Where the EXIT button takes a click, as the tests click it.
constexpr int kExitX = 620, kExitY = 470;

void WriteFrame(const pc::Frame& frame, bool blinkOn) {
  if (frame.mode == pc::VideoMode::kText) {
    std::string image(pc::kTextImageWidth * pc::kTextImageHeight, '\0');
    pc::RenderTextImage(frame.text, blinkOn, reinterpret_cast<uint8_t*>(image.data()));
    std::printf("text %d %d\n", pc::kTextImageWidth, pc::kTextImageHeight);
    std::fwrite(image.data(), 1, image.size(), stdout);
  } else {
    std::printf("graphics %d %d\n", pc::kScreenWidth, pc::kScreenHeight);
    std::fwrite(frame.pixels.data(), 1, frame.pixels.size(), stdout);
  }
}

int Usage() {
  std::fprintf(stderr,
               "usage: e2e_frames font\n"
               "       e2e_frames [--car FILE]... [--blink-off] [--no-pointer] [--saved] first\n"
               "       e2e_frames ... menu STEP...\n"
               "       e2e_frames ... editor NAME X Y [CX,CY ...]\n"
               "       e2e_frames ... modify CARFILE NAME X Y [CX,CY ...]\n");
  return 2;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "e2e_frames: %s\n", message.c_str());
  return 1;
}

// Copies a car file into the current folder's cars/ under its own name.
bool PutCar(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::create_directories("cars", error);
  if (error) return false;
  return std::filesystem::copy_file(file, std::filesystem::path("cars") / file.filename(),
                                    std::filesystem::copy_options::overwrite_existing, error);
}

// The file the program saves for a name typed in lower case.
std::filesystem::path SavedPath(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return std::filesystem::path("cars") / (name + ".mat");
}

// The pointer moved to (X, Y), then a click at each "CX,CY"; false for a malformed point.
bool AddPointer(pc::ScriptHost& host, char** args, int count) {
  if (count < 2) return false;
  host.Move(std::atoi(args[0]), std::atoi(args[1]));
  for (int i = 2; i < count; ++i) {
    int x = 0, y = 0;
    if (std::sscanf(args[i], "%d,%d", &x, &y) != 2) return false;
    host.Move(x, y).Click(x, y);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  if (std::string_view(argv[1]) == "font") {
    std::fwrite(pc::kFont8x16, 1, sizeof pc::kFont8x16, stdout);
    return 0;
  }
  std::vector<std::filesystem::path> cars;
  bool blinkOn = true, saved = false, pointer = true;
  int at = 1;
  for (; at < argc && std::string_view(argv[at]).starts_with("--"); ++at) {
    const std::string_view option = argv[at];
    if (option == "--car" && at + 1 < argc) {
      cars.emplace_back(argv[++at]);
    } else if (option == "--blink-off") {
      blinkOn = false;
    } else if (option == "--saved") {
      saved = true;
    } else if (option == "--no-pointer") {
      pointer = false;
    } else {
      return Usage();
    }
  }
  if (at >= argc) return Usage();
  const std::string_view what = argv[at++];
  char** args = argv + at;
  const int count = argc - at;

  pc::ScriptHost host;
  std::string name;  // the car's name as typed, for --saved
  if (what == "first") {
    if (count != 0) return Usage();
  } else if (what == "menu") {
    for (int i = 0; i < count; ++i) {
      const std::string_view step = args[i];
      if (step == "Up") {
        host.Up();
      } else if (step == "Down") {
        host.Down();
      } else if (step == "Return") {
        host.Enter();
      } else if (step == "BackSpace") {
        host.Key(8);
      } else {
        host.Keys(step);
      }
    }
  } else if (what == "editor" && count >= 3) {
    name = args[0];
    host.Enter().Keys(name).Enter();
    if (!AddPointer(host, args + 1, count - 1)) return Usage();
  } else if (what == "modify" && count >= 4) {
    cars.emplace_back(args[0]);
    name = args[1];
    host.Down().Enter().Enter().Keys(name).Enter();
    if (!AddPointer(host, args + 2, count - 2)) return Usage();
  } else {
    return Usage();
  }
  if (saved && name.empty()) return Usage();
  for (const auto& car : cars) {
    if (!PutCar(car)) return Fail("cannot copy " + car.string() + " into cars/");
  }

  std::vector<uint8_t> plane;  // the plane alone when the frame was captured
  if (saved) {
    host.Click(kExitX, kExitY);
  } else {
    host.Capture()
        .Call([&plane] {
          const auto& pixels = pc::TheMachine().plane.pixels;
          plane.assign(pixels.begin(), pixels.end());
        })
        .Close();
  }
  host.Run(ProgramMain);

  if (saved) {
    if (!host.ended || host.exitCode != 0) {
      return Fail("the program did not end with exit code 0 after EXIT (exit code " +
                  std::to_string(host.exitCode) + ")");
    }
    std::ifstream in(SavedPath(name), std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return Fail("cannot read " + SavedPath(name).string());
    if (data.size() != 450) {
      return Fail(SavedPath(name).string() + " holds " + std::to_string(data.size()) + " bytes");
    }
    std::fwrite(data.data(), 1, data.size(), stdout);
    return 0;
  }
  if (host.frames.empty()) {
    return Fail("the program never waited for that input (exit code " +
                std::to_string(host.exitCode) + ")");
  }
  pc::Frame& frame = host.frames.back();
  if (!pointer && frame.mode == pc::VideoMode::kGraphics) frame.pixels = plane;
  WriteFrame(frame, blinkOn);
  return 0;
}
