// What a window started from the desktop shows when the program ends by an error: there no
// terminal shows the report on standard output, so a message box repeats it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// The text of the box for an end with exit code `code` after the program wrote `output` on
// standard output and the rescue of the drawing wrote `rescueNote` (either may be empty): the
// report and the rescue's line. None when no box is due: the program was not started from the
// desktop, or it ended as it chose to (code 0).
std::optional<std::string> ErrorBoxText(bool fromDesktop, int code, std::string_view output,
                                        std::string_view rescueNote);

// A box's text broken into lines of at most `columns` characters, for a box that does not wrap
// by itself (SDL's on X11, which is as wide as its longest line): at spaces, and a word longer
// than a line (a path) after a "/" or "\" where it has one, else where the line ends. Every
// character but the spaces lines break at stays, in its order, so a path is shown whole; the
// lines the text had stay too.
std::string WrapBoxText(std::string_view text, size_t columns);
// How many characters a box's line may have on a screen `screenWidth` pixels wide: two thirds
// of it at 8 pixels a character, from 30 to 80.
size_t BoxColumns(int screenWidth);

}  // namespace pc
