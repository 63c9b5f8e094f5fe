// The window's size as the display server has it (SDL takes a window for the display's size as
// soon as it asks for full screen; where no window manager carries that out, the window keeps
// its old size, and only the server can tell), and a round trip to the server.
#pragma once

#include <SDL.h>

namespace pc {

// The window's size on an X11 display, asked of the server; false elsewhere, where SDL's own
// word is the window's size.
bool ServerWindowSize(SDL_Window* window, int& width, int& height);

// Waits until the X11 display server has answered a request, so that every event it made before
// has reached SDL; false elsewhere, where SDL holds every event the system has given it.
bool SyncWithDisplay(SDL_Window* window);

}  // namespace pc
