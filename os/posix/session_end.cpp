// No session's end for windows on POSIX: the display closes (or a hang-up comes) instead.
#include "os/session_end.h"

namespace os {

bool WatchSessionEnd(void (*)()) {
  return false;
}

}  // namespace os
