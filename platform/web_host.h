// The page host: runs the program on the <canvas> of a web page (built with emscripten) and
// returns its exit code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

// Reads the drawing the editor shows, for the page's journal of it: the car's name and the
// bytes its file would hold. False when there is none to keep.
using ShownDrawing = bool (*)(std::string& name, std::vector<uint8_t>& bytes);

// A finger on the canvas: down, moved, up.
enum class TouchPhase { kDown, kMove, kUp };

int RunOnPage(void (*program)(), ShownDrawing drawing);

}  // namespace pc
