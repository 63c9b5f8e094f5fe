// No message box of the system's own on POSIX: the window library shows its own.
#include "os/message_box.h"

namespace os {

bool ShowOwnedBox(std::uintptr_t, BoxKind, std::string_view, std::string_view) {
  return false;
}

}  // namespace os
