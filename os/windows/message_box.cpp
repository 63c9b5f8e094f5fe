// Windows' own message box, owned by the program's window: Windows keeps an owned box above its
// owner and the owner from being used while it shows, so the box can neither hide behind the
// window nor leave a window that looks hung.
#include "os/message_box.h"

#include <windows.h>

#include <string>

#include "os/windows/windows_calls.h"

namespace os {

bool ShowOwnedBox(std::uintptr_t window, BoxKind kind, std::string_view title,
                  std::string_view text) {
  std::wstring wideTitle, wideText;
  if (!windows::Wide(title, wideTitle)) wideTitle = L"?";
  if (!windows::Wide(text, wideText)) wideText = L"?";
  const auto owner = reinterpret_cast<HWND>(window);
  // A window of the program in the background (the user went elsewhere meanwhile) is brought to
  // the front with its box.
  if (owner != nullptr) SetForegroundWindow(owner);
  const UINT icon = kind == BoxKind::kError ? MB_ICONERROR : MB_ICONINFORMATION;
  MessageBoxW(owner, wideText.c_str(), wideTitle.c_str(), MB_OK | icon | MB_SETFOREGROUND);
  return true;
}

}  // namespace os
