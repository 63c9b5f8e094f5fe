// Program entry: the program in its window.
#include "app/window_icon.h"
#include "platform/sdl_host.h"
#include "shell/program.h"

int main() {
  pc::SetWindowIcon(DefaultCarIcon());
  return pc::RunOnWindow(ProgramMain);
}
