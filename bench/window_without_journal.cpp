// The program's window as it was before the journal, for the window probe to measure beside the
// shipped one: the same start (the icon, a remembered or new window), no journal of the drawing.
#include "app/window_icon.h"
#include "hosts/sdl/sdl_host.h"
#include "program/shell/program.h"

int main() {
  pc::SetWindowIcon(DefaultCarIcon());
  pc::KeepNoJournal();
  return pc::RunOnWindow(ProgramMain);
}
