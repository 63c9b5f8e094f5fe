// The process and its surroundings over Windows.
#include "os/process.h"

#include <fcntl.h>
#include <io.h>
#include <shlobj.h>
#include <windows.h>

#include "os/current_folder.h"
#include "os/home_folder.h"
#include "os/local_time.h"
#include "os/process_lock.h"
#include "os/standard_streams.h"

// After windows.h, which it needs.
#include <sddl.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "os/system_paths.h"
#include "os/windows/windows_calls.h"

namespace os {

// The C library's descriptors of the standard streams, over the handles Windows gave.
const Fd kStandardInput = 0;
const Fd kStandardOutput = 1;
const Fd kStandardError = 2;

namespace {

// A variable of the environment as UTF-8; empty when unset.
std::string EnvironmentValue(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  const DWORD n = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(n < size ? n : 0);
  return windows::PortablePath(value);
}

}  // namespace

long ProcessId() {
  return static_cast<long>(GetCurrentProcessId());
}

bool ProcessRuns(long pid) {
  if (pid == ProcessId()) return true;
  const DWORD id = static_cast<DWORD>(pid);
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
  const bool waitable = process != nullptr;
  if (process == nullptr) process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  // A process we may not look at (another user's, or one of higher rights) is there.
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  // An ended process may have ended with 259, STILL_ACTIVE's number: its handle tells.
  if (runs && waitable) runs = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return runs;
}

Locked LockFile(const std::string& path, bool make, Fd& fd) {
  fd = kNoFile;
  std::wstring name;
  if (!windows::SystemName(path, name)) return Locked::kFailed;
  if (windows::IsDevicePath(path)) {
    errno = EINVAL;
    return Locked::kFailed;
  }
  // Shared for removing too: the start that rescues a journal removes its lock file while it
  // holds it. A link is opened itself, and refused below.
  const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  make ? OPEN_ALWAYS : OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    windows::FailedOn(name);
    return Locked::kFailed;
  }
  BY_HANDLE_FILE_INFORMATION about;
  OVERLAPPED at = {};
  int error = 0;
  if (!GetFileInformationByHandle(file, &about))
    error = windows::ErrnoOf(GetLastError());
  else if (about.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
    error = EINVAL;
  else if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
    error = GetLastError() == ERROR_LOCK_VIOLATION ? EWOULDBLOCK : windows::ErrnoOf(GetLastError());
  if (error != 0) {
    CloseHandle(file);
    errno = error;
    return error == EWOULDBLOCK ? Locked::kHeld : Locked::kFailed;
  }
  // The lock goes with the handle: when the descriptor is closed, or the process ends.
  fd = windows::DescriptorOf(file);
  return fd == kNoFile ? Locked::kFailed : Locked::kTaken;
}

void Unlock(Fd fd) {
  const int error = errno;
  if (fd != kNoFile) _close(fd);
  errno = error;
}

long MaxProcessId() {
  // Windows' numbers are 32 bits, a long's on Windows too: those above its range never match.
  return LONG_MAX;
}

std::string MachineName() {
  wchar_t name[256];
  DWORD size = sizeof name / sizeof name[0];
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return "";
  return windows::Narrow(std::wstring_view(name, size));
}

std::string HomeFolder() {
  if (const std::string home = EnvironmentValue(L"USERPROFILE"); IsAbsolutePath(home)) return home;
  return windows::KnownFolder(FOLDERID_Profile);
}

std::string UsersTemporaryFolder() {
  // The user's temporary folder (TMP, TEMP, else the profile's), in a folder named for the user's
  // security identifier, Windows' number for a user.
  wchar_t folder[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
  const SID* user = windows::ProcessUser();
  wchar_t* sid = nullptr;
  if (n == 0 || n > MAX_PATH || user == nullptr ||
      !ConvertSidToStringSidW(const_cast<SID*>(user), &sid))
    return "";
  std::string base = windows::PortablePath(std::wstring_view(folder, n));
  if (base.ends_with('/')) base.pop_back();
  const std::string name = "quardovin-" + windows::Narrow(sid);
  LocalFree(sid);
  return base + "/" + name;
}

std::string CurrentFolder() {
  std::wstring folder(GetCurrentDirectoryW(0, nullptr), L'\0');
  const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
  if (n == 0 || n >= folder.size()) {
    windows::Failed();
    return "";
  }
  folder.resize(n);
  // A long one is told under the \\?\ prefix, which the portable code's "/" cannot take.
  if (folder.starts_with(L"\\\\?\\UNC\\"))
    folder = L"\\\\" + folder.substr(8);
  else if (folder.starts_with(L"\\\\?\\"))
    folder = folder.substr(4);
  return windows::PortablePath(folder);
}

std::FILE* TemporaryStream() {
  // In the user's temporary folder: the C library's tmpfile makes its file in the drive's root,
  // where a user may not write. Removed when it is closed, or when the process ends.
  wchar_t folder[MAX_PATH + 1], name[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
  if (n == 0 || n > MAX_PATH || GetTempFileNameW(folder, L"qdv", 0, name) == 0) {
    windows::Failed();
    return nullptr;
  }
  std::FILE* stream = _wfopen(name, L"w+bD");
  if (stream == nullptr) {
    const int error = errno;
    DeleteFileW(name);
    errno = error;
  }
  return stream;
}

bool LocalTime(std::time_t when, std::tm& local) {
  return localtime_s(&local, &when) == 0;
}

bool ChangeFolder(const std::string& path) {
  std::wstring name;
  if (!windows::SystemName(path, name)) return false;
  if (SetCurrentDirectoryW(name.c_str())) return true;
  windows::Failed();
  return false;
}

Fd HoldCurrentFolder() {
  // Held open with every sharing, so that it can still be renamed; its name is asked for again.
  const HANDLE folder = CreateFileW(L".", FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return windows::Failed();
  return windows::DescriptorOf(folder);
}

bool ReturnToFolder(Fd held) {
  std::wstring name(32768, L'\0');
  const DWORD n = GetFinalPathNameByHandleW(windows::HandleOf(held), name.data(),
                                            static_cast<DWORD>(name.size()), VOLUME_NAME_DOS);
  bool back = n > 0 && n < name.size();
  if (!back) windows::Failed();
  if (back) {
    name.resize(n);
    // The current folder takes no \\?\ prefix on a short path.
    if (name.size() < MAX_PATH + 4 && name.starts_with(L"\\\\?\\UNC\\"))
      name = L"\\\\" + name.substr(8);
    else if (name.size() < MAX_PATH + 4 && name.starts_with(L"\\\\?\\"))
      name = name.substr(4);
    back = SetCurrentDirectoryW(name.c_str()) != 0;
    if (!back) windows::Failed();
  }
  ReleaseFolder(held);
  return back;
}

void ReleaseFolder(Fd held) {
  const int error = errno;
  _close(held);
  errno = error;
}

namespace {
bool HasStandardHandle(DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}
}  // namespace

bool ReadyStandardStreams() {
  if (!HasStandardHandle(STD_OUTPUT_HANDLE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    // The console the program was started from; its prompt comes back at once, so the report
    // appears among what is typed there.
    if (std::freopen("CONOUT$", "w", stdout) != nullptr)
      SetStdHandle(STD_OUTPUT_HANDLE, windows::HandleOf(_fileno(stdout)));
    if (!HasStandardHandle(STD_ERROR_HANDLE) && std::freopen("CONOUT$", "w", stderr) != nullptr)
      SetStdHandle(STD_ERROR_HANDLE, windows::HandleOf(_fileno(stderr)));
  }
  if (!HasStandardHandle(STD_OUTPUT_HANDLE)) return false;
  std::fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
  return true;
}

Fd DivertStandardError(Fd file) {
  const int held = _dup(2);
  if (held < 0) return kNoFile;
  std::fflush(stderr);
  _dup2(file, 2);  // for the standard handle as well
  return held;
}

void RestoreStandardError(Fd held) {
  std::fflush(stderr);
  _dup2(held, 2);
  _close(held);
}

bool IsTerminal(Fd fd) {
  // A console, not any character device: NUL is no terminal (the C library's isatty says it is).
  DWORD mode = 0;
  return GetConsoleMode(windows::HandleOf(fd), &mode) != 0;
}

void EndProcessNow(int code) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  ExitProcess(static_cast<UINT>(code));
}

}  // namespace os
