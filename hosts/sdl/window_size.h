// The window's size as the display server has it. SDL takes a window for the display's size as
// soon as it asks for full screen; where no window manager carries that out, the window keeps
// its old size, and only the server can tell.
#pragma once

#include <SDL.h>

namespace pc {

// The window's size on an X11 display, asked of the server; false elsewhere, where SDL's own
// word is the window's size.
bool ServerWindowSize(SDL_Window* window, int& width, int& height);

}  // namespace pc
