// The X11 window's geometry, through the display library SDL has loaded (found by name, as the
// lost display's handler is, so nothing of it is built in).
#include "hosts/sdl/window_size.h"

#include <SDL_syswm.h>

#include "os/loaded_library.h"

namespace pc {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// The window's X11 display and window; false when it is on no X11 display.
bool X11Window(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}

}  // namespace
#endif

bool ServerWindowSize(SDL_Window* window, int& width, int& height) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!X11Window(window, info)) return false;
  using GetGeometry = Status (*)(Display*, Drawable, ::Window*, int*, int*, unsigned*, unsigned*,
                                 unsigned*, unsigned*);
  static const auto getGeometry =
      reinterpret_cast<GetGeometry>(os::LoadedSymbol("libX11.so.6", "XGetGeometry"));
  if (getGeometry == nullptr) return false;
  ::Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  if (getGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border,
                  &depth) == 0 ||
      w == 0 || h == 0)
    return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
#else
  (void)window, (void)width, (void)height;
  return false;
#endif
}

bool SyncWithDisplay(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (!X11Window(window, info)) return false;
  using Sync = int (*)(Display*, int);
  static const auto sync = reinterpret_cast<Sync>(os::LoadedSymbol("libX11.so.6", "XSync"));
  if (sync == nullptr) return false;
  sync(info.info.x11.display, 0);
  return true;
#else
  (void)window;
  return false;
#endif
}

}  // namespace pc
