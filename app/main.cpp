// Program entry: the program in its window.
#include <string_view>

#include "platform/sdl_host.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  pc::WindowOptions options;
  // The desktop entry says it started the program; any other argument is left alone.
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--from-desktop") options.fromDesktop = true;
  return pc::RunOnWindow(ProgramMain, options);
}
