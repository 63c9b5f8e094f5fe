// A hang-up (SIGHUP: the terminal that started the program has closed) taken as a request to
// close the window, as SIGINT and SIGTERM are: a thread of its own waits for the signal. On
// Windows the console's ends stand for it: its window closed, the user logging off, the system
// shutting down, Ctrl+C and Ctrl+Break, told to a console control handler.
#pragma once

namespace os {

// Keeps SIGHUP from ending the process, in this thread and every thread made after: call it
// before any other thread exists. Does nothing, and gives false, when SIGHUP is ignored (a start
// through nohup), which it then stays.
bool HoldHangUps();
// Calls `onHangUp` from a thread of its own at every SIGHUP held by HoldHangUps (on Windows at
// every console event; after a close, logoff or shutdown the process has a few seconds to end).
void WatchHangUps(void (*onHangUp)());

}  // namespace os
