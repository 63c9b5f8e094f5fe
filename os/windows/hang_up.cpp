// The console's ends taken as the hang-up: a console control handler, which Windows calls on a
// thread of its own, where the host may queue an event.
#include "os/hang_up.h"

#include <windows.h>

namespace os {
namespace {

// What the host asked to be called; null until it watches.
void (*volatile hangUpHandler)() = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  void (*const onHangUp)() = hangUpHandler;
  if (onHangUp == nullptr) return FALSE;
  onHangUp();
  // After a close, logoff or shutdown handler returns, Windows ends the process at once: this
  // one waits, and the program's own end (its close, saving the car) ends it, within the few
  // seconds Windows allows.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
    Sleep(INFINITE);
  return TRUE;
}

}  // namespace

bool HoldHangUps() {
  // Nothing to hold: Windows tells a console's ends only to the handlers that ask for them.
  return true;
}

void WatchHangUps(void (*onHangUp)()) {
  hangUpHandler = onHangUp;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

}  // namespace os
