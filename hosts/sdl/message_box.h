// The window's message boxes: owned by the window, in front of it. On Windows the system's own
// (SDL's is drawn black over its own window under wine, and an unowned box can hide behind the
// window); elsewhere SDL's, over the window.
#pragma once

#include <string_view>

#include "os/message_box.h"

struct SDL_Window;

namespace pc {

// Shows the box over `window` (null: none) and waits until the user closes it.
void ShowMessageBox(SDL_Window* window, os::BoxKind kind, std::string_view title,
                    std::string_view text);

}  // namespace pc
