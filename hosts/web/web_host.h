// The page host: runs the program on the <canvas> of a web page (built with emscripten) and
// returns its exit code.
#pragma once

namespace pc {
int RunOnPage(void (*program)());
}  // namespace pc
