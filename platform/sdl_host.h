// The real window: runs the program on an SDL2 window and returns its exit code.
#pragma once

#include "platform/window_settings.h"

namespace pc {
// Opens the window as `options` ask, else as it was last closed, runs the program in it and
// remembers the window at the end.
int RunOnWindow(void (*program)(), const WindowOptions& options = {});
}  // namespace pc
