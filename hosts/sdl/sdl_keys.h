// SDL's keys and mouse buttons as the window's input names them: the one place that reads SDL's
// keycodes, scancodes and modifier bits.
#pragma once

#include <SDL.h>

#include "hosts/window/window_input.h"

namespace pc {

// Our key for an SDL key: named keys by their keycode; letters by the layout's letter, or by
// their place where the layout puts no Latin letter on the key; digits and the keypad by place.
Key ToKey(const SDL_Keysym& key);
// A key going down, with the modifiers held and whether it is SDL's repeat of a key held.
KeyPress ToKeyPress(const SDL_KeyboardEvent& event);
// The button of an SDL button number; kOther for the side buttons and the rest.
MouseButton ToMouseButton(Uint8 button);

}  // namespace pc
