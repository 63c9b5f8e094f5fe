// What a window started from the desktop shows when the program ends by an error: there no
// terminal shows the report on standard output, so a message box repeats it.
#pragma once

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

}  // namespace pc
