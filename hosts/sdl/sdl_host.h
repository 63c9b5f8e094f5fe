// The real window: runs the program on an SDL2 window and returns its exit code.
#pragma once

#include <cstdint>
#include <vector>

#include "hosts/window/window_settings.h"

namespace pc {
// Opens the window as `options` ask, else as it was last closed, runs the program in it and
// remembers the window at the end.
int RunOnWindow(void (*program)(), const WindowOptions& options = {});

// A picture for the window's icon: colour numbers row by row, any number above 15 transparent.
struct WindowIcon {
  int side = 0;
  std::vector<uint8_t> pixels;  // side x side
};
// The icon the window shows once it opens; called before RunOnWindow.
void SetWindowIcon(WindowIcon icon);

// Keeps no journal of the drawing (hosts/window/journal.h): for the benchmarks' window beside the
// shipped one; called before RunOnWindow.
void KeepNoJournal();
}  // namespace pc
