// The message box over the window: the system's own where os/ has one, owned by the window's
// handle as SDL tells it, else SDL's.
#include "hosts/sdl/message_box.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>
#include <string>

namespace pc {
namespace {

// The system's handle of the window, for a box of the system's own; 0 when SDL tells none.
std::uintptr_t SystemHandle(SDL_Window* window) {
  if (window == nullptr) return 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return 0;
#if defined(SDL_VIDEO_DRIVER_WINDOWS)
  if (info.subsystem == SDL_SYSWM_WINDOWS)
    return reinterpret_cast<std::uintptr_t>(info.info.win.window);
#endif
  return 0;
}

}  // namespace

void ShowMessageBox(SDL_Window* window, os::BoxKind kind, std::string_view title,
                    std::string_view text) {
  if (os::ShowOwnedBox(SystemHandle(window), kind, title, text)) return;
  const Uint32 flags =
      kind == os::BoxKind::kError ? SDL_MESSAGEBOX_ERROR : SDL_MESSAGEBOX_INFORMATION;
  SDL_ShowSimpleMessageBox(flags, std::string(title).c_str(), std::string(text).c_str(), window);
}

}  // namespace pc
