// The window's own keys beyond the program's: a screenshot, and undo and redo in the editor.
#pragma once

#include <cstdint>

#include "hosts/window/window_input.h"

namespace pc {

enum class WindowCommand : uint8_t { kNone, kScreenshot, kUndo, kRedo };

// What a key press asks of the window: F12 and Print Screen a screenshot (once a press, not as
// the key repeats); Ctrl+Z undo; Ctrl+Y and Ctrl+Shift+Z redo (repeating while held). With Alt or
// AltGr held, or any other key, nothing: the press is the program's as ever.
WindowCommand WindowCommandOf(const KeyPress& press);

}  // namespace pc
