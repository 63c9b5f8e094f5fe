// The message box over the window: the system's own where os/ has one, owned by the window's
// handle as SDL tells it, else SDL's.
#include "hosts/sdl/message_box.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>
#include <string>

#include "hosts/window/error_box.h"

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
  // SDL's box is as wide as its longest line: broken into lines that fit the screen it is on.
  SDL_Rect usable{0, 0, 640, 480};
  const int display = window != nullptr ? SDL_GetWindowDisplayIndex(window) : 0;
  if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) != 0)
    SDL_GetDisplayBounds(0, &usable);
  SDL_ShowSimpleMessageBox(flags, std::string(title).c_str(),
                           WrapBoxText(text, BoxColumns(usable.w)).c_str(), window);
}

}  // namespace pc
