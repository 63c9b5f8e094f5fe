// The user's folders on Windows: the known folders (Roaming and Local AppData, Pictures), where
// the environment's APPDATA and LOCALAPPDATA, when absolute, come first as Windows sets them.
#include "os/user_folders.h"

#include <shlobj.h>
#include <windows.h>

#include "os/file_info.h"
#include "os/journal_files.h"
#include "os/rescue_files.h"
#include "os/system_paths.h"
#include "os/windows/windows_calls.h"

namespace os {
namespace {

// The folder a variable of the environment names when it is an absolute path, else the known
// folder; "/" between its parts. Empty when neither gives one.
std::string UserFolder(const char* variable, REFKNOWNFOLDERID known) {
  if (variable != nullptr) {
    if (std::string path = EnvironmentFolder(variable); !path.empty()) return path;
  }
  return windows::KnownFolder(known);
}

}  // namespace

std::string EnvironmentFolder(const char* variable) {
  // Read as UTF-16: getenv gives the ANSI code page's bytes, which cannot hold every name.
  std::wstring name;
  if (!windows::Wide(variable, name)) return "";
  const DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
  if (size == 0) return "";
  std::wstring value(size, L'\0');
  const DWORD n = GetEnvironmentVariableW(name.c_str(), value.data(), size);
  if (n == 0 || n >= size) return "";
  value.resize(n);
  const std::string path = windows::PortablePath(value);
  return IsAbsolutePath(path) ? path : "";
}

std::string RuntimeFolder() {
  return "";  // no folder of the user's in memory until logoff
}

std::string ConfigHome() {
  return UserFolder("APPDATA", FOLDERID_RoamingAppData);
}

std::string SettingsFolder() {
  const std::string config = ConfigHome();
  return config.empty() ? "" : config + "/Quardovin";
}

std::string PicturesFolder(std::string*) {
  // A known folder, which Windows keeps itself: no file of the user's is read, nothing to tell.
  const std::string pictures = UserFolder(nullptr, FOLDERID_Pictures);
  return !pictures.empty() && IsFolder(pictures) ? pictures : "";
}

std::string RescueFolder() {
  const std::string local = UserFolder("LOCALAPPDATA", FOLDERID_LocalAppData);
  return local.empty() ? "" : local + "/Quardovin/rescue";
}

std::string JournalFolder() {
  const std::string local = UserFolder("LOCALAPPDATA", FOLDERID_LocalAppData);
  return local.empty() ? "" : local + "/Quardovin";
}

}  // namespace os
