// Program entry: the program in its window.
#include "platform/sdl_host.h"
#include "shell/program.h"

int main() {
  return pc::RunOnWindow(ProgramMain);
}
