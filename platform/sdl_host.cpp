// The window host. (Stand-in: runs headless until the window lands.)
#include "platform/sdl_host.h"

#include <cstdio>

#include "platform/runtime.h"

namespace pc {
int RunOnWindow(void (*program)()) {
  try {
    program();
  } catch (const ProgramEnded& end) {
    std::fflush(stdout);
    return end.code;
  }
  std::fflush(stdout);
  return 0;
}
}  // namespace pc
