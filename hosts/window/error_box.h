// What a window started from the desktop shows when the program ends by an error: there no
// terminal shows the report on standard output, so a message box repeats it, says in words what
// failed and where, and where the drawing was kept and how to take it back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "pc/host.h"

namespace pc {

// The text of the box for an end with exit code `code` after the program wrote `output` on
// standard output and the rescue of the drawing wrote `rescueNote` (either may be empty): what
// failed (`failure`, FailureWords), the report, the rescue's line with its paths as people read
// them, and, when the drawing was `rescued` into a file, how to take it back. None when no box is
// due: the program was not started from the desktop, or it ended as it chose to (code 0).
std::optional<std::string> ErrorBoxText(bool fromDesktop, int code, std::string_view output,
                                        std::string_view rescueNote, std::string_view failure = {},
                                        bool rescued = false);

// What failed, as a sentence: the file step that ended the program with run-time error `code`,
// on `path` (as people read it), for that error; `device` names the device whose name the path
// has (Windows' CON, NUL...), if any. Empty when the end was no file step's.
std::string FailureWords(int code, FileStep step, std::string_view path, std::string_view device);

// FailureWords for the step the DOS services began last, its path made absolute from the
// current folder.
std::string FailureWordsNow(int code);

// Text with every absolute path in it as people read it on this system (os::PathForPeople).
std::string PathsForPeople(std::string_view line);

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
