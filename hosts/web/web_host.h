// The page host: runs the program on the <canvas> of a web page (built with emscripten) and
// returns its exit code.
#pragma once

namespace pc {

// A finger on the canvas: down, moved, up.
enum class TouchPhase { kDown, kMove, kUp };

// The page keeps the drawing the program hands over while the editor runs (pc/runtime.h,
// SetDrawingReader), as the window's journal does.
int RunOnPage(void (*program)());

}  // namespace pc
