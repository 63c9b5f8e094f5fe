// The X11 window's geometry, through the display library SDL has loaded (found by name, as the
// lost display's handler is, so nothing of it is built in).
#include "hosts/sdl/window_size.h"

#include <SDL_syswm.h>

#include "os/loaded_library.h"

namespace pc {

bool ServerWindowSize(SDL_Window* window, int& width, int& height) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
    return false;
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

}  // namespace pc
