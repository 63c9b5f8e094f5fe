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
#include "os/process.h"
#include "shell/program.h"

#ifndef QUARDOVIN_VERSION
#error "QUARDOVIN_VERSION comes from the project's version"
#endif
#ifndef QUARDOVIN_NOTICES
#error "QUARDOVIN_NOTICES names the installed third-party notices"
#endif

namespace {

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
      std::printf("quardovin %s\nThird-party notices: %s\n", QUARDOVIN_VERSION, QUARDOVIN_NOTICES);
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
