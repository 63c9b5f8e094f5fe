// Program entry: the command line of the window (none of it reaches the program), then the
// program in its window.
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/window_icon.h"
#include "platform/sdl_host.h"
#include "shell/program.h"

#ifndef QUARDOVIN_VERSION
#error "QUARDOVIN_VERSION comes from the project's version"
#endif
#ifndef QUARDOVIN_NOTICES
#error "QUARDOVIN_NOTICES names the installed third-party notices"
#endif

namespace {

// The largest window --scale asks for: 5120 x 3840.
constexpr int kMaxScale = 8;

constexpr char kUsage[] = "Usage: quardovin [--fullscreen | --window] [--scale N] [-C DIR]\n";

constexpr char kHelp[] =
    "Draws the two 15 x 15-cell pictures of a car in 16 colours and saves them as\n"
    "cars/NAME.mat in the current folder.\n"
    "\n"
    "  -C, --directory=DIR  work in DIR, as if started there (on its folder cars)\n"
    "      --fullscreen     start in full screen\n"
    "      --window         start in a window, whatever was remembered\n"
    "      --scale=N        start in a window of N times 640 x 480 (N from 1 to 8)\n"
    "      --from-desktop   also show a run-time error in a message box (the desktop\n"
    "                       entry starts it so, as no terminal shows the report there)\n"
    "      --help           show this help and end\n"
    "      --version        show the version and end\n"
    "\n"
    "Keys of the window: F12 or Print Screen saves a screenshot; in the editor Ctrl+Z undoes\n"
    "a change of the pictures and Ctrl+Y or Ctrl+Shift+Z redoes it; Alt+Enter toggles full\n"
    "screen. The window opens at the size it was last closed at.\n";

// One line saying what is wrong, and the usage: a command line the program cannot take.
int UsageError(const std::string& problem) {
  std::fprintf(stderr, "quardovin: %s\n%sTry 'quardovin --help' for more information.\n",
               problem.c_str(), kUsage);
  return 2;
}

bool ParseScale(std::string_view text, int& scale) {
  const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), scale);
  return status == std::errc() && end == text.data() + text.size() && scale >= 1 &&
         scale <= kMaxScale;
}

enum Option { kFullscreen = 256, kWindow, kScale, kHelpOption, kVersion, kFromDesktop };

}  // namespace

int main(int argc, char** argv) {
  static const option kOptions[] = {
      {"directory", required_argument, nullptr, 'C'},
      {"fullscreen", no_argument, nullptr, kFullscreen},
      {"window", no_argument, nullptr, kWindow},
      {"scale", required_argument, nullptr, kScale},
      {"help", no_argument, nullptr, kHelpOption},
      {"version", no_argument, nullptr, kVersion},
      {"from-desktop", no_argument, nullptr, kFromDesktop},
      {nullptr, 0, nullptr, 0},
  };
  pc::WindowOptions window;
  const char* directory = nullptr;
  opterr = 0;  // the messages are ours, one line each
  int option;
  while ((option = getopt_long(argc, argv, ":C:", kOptions, nullptr)) != -1) {
    switch (option) {
      case 'C':
        directory = optarg;
        break;
      case kFullscreen:
        window.screen = pc::WindowOptions::Screen::kFullscreen;
        break;
      case kWindow:
        window.screen = pc::WindowOptions::Screen::kWindow;
        break;
      case kScale:
        if (!ParseScale(optarg, window.scale))
          return UsageError("the scale must be a whole number from 1 to 8, not '" +
                            std::string(optarg) + "'");
        break;
      case kFromDesktop:
        window.fromDesktop = true;
        break;
      case kHelpOption:
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
        return 0;
      case kVersion:
        std::printf("quardovin %s\nThird-party notices: %s\n", QUARDOVIN_VERSION,
                    QUARDOVIN_NOTICES);
        return 0;
      case ':':
        return UsageError("option '" + std::string(argv[optind - 1]) + "' needs a value");
      default:
        return UsageError("unknown option '" + std::string(argv[optind - 1]) + "'");
    }
  }
  if (optind < argc) return UsageError("unexpected argument '" + std::string(argv[optind]) + "'");
  if (directory != nullptr && chdir(directory) != 0)
    return UsageError("cannot work in " + std::string(directory) + ": " + std::strerror(errno));
  pc::SetWindowIcon(DefaultCarIcon());
  return pc::RunOnWindow(ProgramMain, window);
}
