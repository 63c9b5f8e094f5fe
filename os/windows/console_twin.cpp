// The console twin over Windows: the program beside this one started with this command line and
// inheritable copies of the standard handles, waited for; the console's ends become a close of
// the program's windows, which a program of the desktop cannot hear from a console it is not
// attached to.
#include "os/console_twin.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string_view>

#include "os/windows/windows_calls.h"

namespace os {
namespace {

// The program run; 0 until it starts. Read by the console's handler on a thread of its own.
volatile DWORD twinProcess = 0;
// How long the console's close waits for the program's end (Windows allows about five seconds).
constexpr DWORD kCloseWaitMs = 4500;

BOOL CALLBACK CloseWindowOf(HWND window, LPARAM process) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == static_cast<DWORD>(process) && IsWindowVisible(window))
    PostMessageW(window, WM_CLOSE, 0, 0);
  return TRUE;
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  const DWORD process = twinProcess;
  if (process == 0) return FALSE;
  EnumWindows(CloseWindowOf, static_cast<LPARAM>(process));
  // Windows ends this process once the handler of a close, logoff or shutdown returns: the
  // program is given the time to save first.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    if (HANDLE running = OpenProcess(SYNCHRONIZE, FALSE, process); running != nullptr) {
      WaitForSingleObject(running, kCloseWaitMs);
      CloseHandle(running);
    }
  }
  return TRUE;  // the program decides how it ends
}

// The arguments of this process's command line as it was typed: what follows the program's name,
// which Windows' rule ends at the closing quote or the first blank.
std::wstring_view Arguments(std::wstring_view line) {
  size_t i = 0;
  if (!line.empty() && line[0] == L'"') {
    i = line.find(L'"', 1);
    i = i == std::wstring_view::npos ? line.size() : i + 1;
  } else {
    while (i < line.size() && line[i] != L' ' && line[i] != L'\t') ++i;
  }
  return line.substr(i);
}

// An inheritable copy of a standard handle; null where there is none.
HANDLE Inheritable(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS))
    return nullptr;
  return copy;
}

}  // namespace

int RunTwin(const std::string& program) {
  std::wstring own(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size()));
  std::wstring name;
  if (n == 0 || n >= own.size() || !windows::Wide(program, name)) {
    std::fprintf(stderr, "quardovin: cannot tell where %s is\n", program.c_str());
    return 1;
  }
  own.resize(n);
  const std::wstring path = own.substr(0, own.find_last_of(L"\\/") + 1) + name;
  std::wstring line = L"\"" + path + L"\"" + std::wstring(Arguments(GetCommandLineW()));

  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = Inheritable(STD_INPUT_HANDLE);
  start.hStdOutput = Inheritable(STD_OUTPUT_HANDLE);
  start.hStdError = Inheritable(STD_ERROR_HANDLE);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  PROCESS_INFORMATION started{};
  const bool ran = CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &start, &started);
  const DWORD error = GetLastError();
  for (HANDLE handle : {start.hStdInput, start.hStdOutput, start.hStdError})
    if (handle != nullptr) CloseHandle(handle);
  if (!ran) {
    std::fprintf(stderr, "quardovin: cannot start %s: %s\n", windows::Narrow(path).c_str(),
                 std::strerror(windows::ErrnoOf(error)));
    return 1;
  }
  twinProcess = started.dwProcessId;
  CloseHandle(started.hThread);
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(started.hProcess, &code);
  CloseHandle(started.hProcess);
  return static_cast<int>(code);
}

}  // namespace os
