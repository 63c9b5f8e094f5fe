// The real window: runs the program on an SDL2 window and returns its exit code.
#pragma once

namespace pc {

// How the window runs the program.
struct WindowOptions {
  // Started from the desktop entry, where no terminal shows standard output: a run-time error
  // is also shown in a message box, after its report is written.
  bool fromDesktop = false;
};

int RunOnWindow(void (*program)(), const WindowOptions& options = {});

}  // namespace pc
