// The session's end told to the thread's windows: each window's procedure is wrapped (subclassed)
// by one that answers WM_QUERYENDSESSION and calls the handler at WM_ENDSESSION.
#include "os/session_end.h"

#include <windows.h>

namespace os {
namespace {

// The call at the session's end; null until a thread watches.
void (*sessionEndHandler)() = nullptr;
// The window property that keeps a wrapped window's own procedure.
constexpr wchar_t kOwnProcedure[] = L"quardovin.session-end.procedure";

LRESULT CALLBACK WatchingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto own = reinterpret_cast<WNDPROC>(GetPropW(window, kOwnProcedure));
  switch (message) {
    case WM_QUERYENDSESSION:
      // Yes: the car is saved when the end comes, not refused to the user.
      return TRUE;
    case WM_ENDSESSION:
      if (wParam != FALSE && sessionEndHandler != nullptr) sessionEndHandler();
      break;
    default:
      break;
  }
  return own != nullptr ? CallWindowProcW(own, window, message, wParam, lParam)
                        : DefWindowProcW(window, message, wParam, lParam);
}

BOOL CALLBACK Wrap(HWND window, LPARAM) {
  if (GetPropW(window, kOwnProcedure) != nullptr) return TRUE;  // wrapped before
  const LONG_PTR own = GetWindowLongPtrW(window, GWLP_WNDPROC);
  if (own == 0 || !SetPropW(window, kOwnProcedure, reinterpret_cast<HANDLE>(own))) return TRUE;
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchingProcedure));
  return TRUE;
}

}  // namespace

bool WatchSessionEnd(void (*onSessionEnd)()) {
  sessionEndHandler = onSessionEnd;
  EnumThreadWindows(GetCurrentThreadId(), Wrap, 0);
  return true;
}

}  // namespace os
