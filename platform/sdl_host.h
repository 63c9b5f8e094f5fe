// The real window: runs the program on an SDL2 window and returns its exit code.
#pragma once

namespace pc {
int RunOnWindow(void (*program)());
}  // namespace pc
