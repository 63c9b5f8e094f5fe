// Program entry: the command line of the window (none of it reaches the program), then the
// program in its window.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/window_icon.h"
#include "hosts/sdl/sdl_host.h"
#include "os/current_folder.h"
#include "os/file_info.h"
#include "os/standard_streams.h"
#include "os/system_paths.h"
#include "program/shell/program.h"

#ifndef QUARDOVIN_VERSION
#error "QUARDOVIN_VERSION comes from the project's version"
#endif
#ifndef QUARDOVIN_NOTICES
#error "QUARDOVIN_NOTICES comes from CMake"
#endif

namespace {

constexpr char kUsage[] = "Usage: quardovin [--fullscreen | --window] [--scale N] [-C DIR]\n";

#ifdef _WIN32
// The car file, the ends and where to read on, as Windows names them.
#define QUARDOVIN_CAR_FILE "cars\\NAME.mat"
#define QUARDOVIN_ENDS                                                          \
  "closed at. Closing it (its close button, Alt+F4), logging off or shutting\n" \
  "down, and Ctrl+C, Ctrl+Break or closing the console it was started from\n"   \
  "save the car in the editor as EXIT does; README.txt beside quardovin.exe\n"  \
  "tells the rest.\n"
// The installed notices' file, beside the program.
constexpr char kNoticesFile[] = "THIRD-PARTY.txt";
#else
#define QUARDOVIN_CAR_FILE "cars/NAME.mat"
#define QUARDOVIN_ENDS                                                        \
  "closed at. Closing it, SIGINT, SIGTERM, SIGHUP or a lost display in the\n" \
  "editor save the car as EXIT does; man quardovin tells the rest.\n"
constexpr char kNoticesFile[] = "THIRD-PARTY.md";
#endif

constexpr char kHelp[] =
    "Draws the two 15 x 15-cell pictures of a car in 16 colours and saves them "
    "as\n" QUARDOVIN_CAR_FILE
    " in the current folder.\n"
    "\n"
    "  -C, --directory=DIR  work in DIR, as if started there (on its folder cars)\n"
    "      --fullscreen     start in full screen\n"
    "      --window         start in a window, whatever was remembered\n"
    "      --scale=N        start in a window of N times 640 x 480 (N from 1 to 8),\n"
    "                       out of full screen unless --fullscreen is given too\n"
    "      --from-desktop   also show a run-time error in a message box and a\n"
    "                       failed screenshot in the window's title (the desktop\n"
    "                       entry starts it so, as no terminal shows them there)\n"
    "      --help           show this help and end\n"
    "      --version        show the version and end\n"
    "\n"
    "Keys of the window: F12 or Print Screen saves a screenshot; in the editor\n"
    "Ctrl+Z undoes a change of the pictures and Ctrl+Y or Ctrl+Shift+Z redoes it;\n"
    "Alt+Enter toggles full screen. The window opens at the size it was last\n" QUARDOVIN_ENDS;

// Where the font notices are: beside the program run by its path when they are there (the zip's
// and the installer's on Windows, a build tree's link to the source tree's), else the installed
// tree's. Nothing of the build's own folders is built in.
std::string Notices(const char* program) {
  const std::string_view path = program != nullptr ? program : "";
  const size_t cut = path.find_last_of("/\\");
  if (cut != std::string_view::npos) {
    std::string beside = std::string(path.substr(0, cut + 1)) + kNoticesFile;
    if (os::Look(beside).kind == os::Kind::kFile) {
      if (!os::IsAbsolutePath(beside)) beside = os::CurrentFolder() + "/" + beside;
      return os::PathForPeople(beside);
    }
  }
  return QUARDOVIN_NOTICES;
}

// One line saying what is wrong, and the usage: a command line the program cannot take.
int UsageError(const std::string& problem) {
  std::fprintf(stderr, "quardovin: %s\n%sTry 'quardovin --help' for more information.\n",
               problem.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  const CommandLine line = ParseCommandLine(words);
  switch (line.action) {
    case CommandLine::Action::kError:
      return UsageError(line.error);
    case CommandLine::Action::kHelp:
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      return 0;
    case CommandLine::Action::kVersion:
      std::printf("quardovin %s\nThird-party notices: %s\n", QUARDOVIN_VERSION,
                  Notices(argc > 0 ? argv[0] : nullptr).c_str());
      return 0;
    case CommandLine::Action::kRun:
      break;
  }
  if (line.directory && !os::ChangeFolder(*line.directory))
    return UsageError("cannot work in " + *line.directory + ": " + std::strerror(errno));
  pc::SetWindowIcon(DefaultCarIcon());
  // Where no one would see a run-time error's report, the message box tells it as well.
  pc::WindowOptions window = line.window;
  if (!os::ReadyStandardStreams()) window.fromDesktop = true;
  return pc::RunOnWindow(ProgramMain, window);
}
