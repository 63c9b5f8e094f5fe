// The system's own message box, owned by a window of the program and brought to the front, for
// what a program of the desktop must tell before it goes on or ends. Only Windows has one here:
// elsewhere the caller shows the window library's.
#pragma once

#include <cstdint>
#include <string_view>

namespace os {

enum class BoxKind : uint8_t { kError, kInformation };

// Shows the box over `window` (the system's handle of the program's window; 0: none) and waits
// until the user closes it. The window cannot be used meanwhile, and the box always stays above
// it. False where the system has no box of its own (POSIX): nothing was shown.
bool ShowOwnedBox(std::uintptr_t window, BoxKind kind, std::string_view title,
                  std::string_view text);

}  // namespace os
