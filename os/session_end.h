// The user's session ending under a program's windows (logging off, shutting down): on Windows
// the system asks every window (WM_QUERYENDSESSION), ends the session (WM_ENDSESSION) and then
// the process, so the program gets to close first, inside its window's message handling.
#pragma once

namespace os {

// Calls `onSessionEnd` on the calling thread, from inside the message handling of the windows it
// has opened so far, when the session is ending for good; the process is ended soon after, so
// the call should end it itself. False where windows are told no such end (POSIX: the session's
// end closes the display or hangs up instead).
bool WatchSessionEnd(void (*onSessionEnd)());

}  // namespace os
