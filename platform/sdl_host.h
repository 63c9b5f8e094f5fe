// The real window: runs the program on an SDL2 window and returns its exit code.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {
int RunOnWindow(void (*program)());

// A picture for the window's icon: colour numbers row by row, any number above 15 transparent.
struct WindowIcon {
  int side = 0;
  std::vector<uint8_t> pixels;  // side x side
};
// The icon the window shows once it opens; called before RunOnWindow.
void SetWindowIcon(WindowIcon icon);
}  // namespace pc
