// The user's folders on Windows: the known folders (Roaming and Local AppData, Pictures), where
// the environment's APPDATA and LOCALAPPDATA, when absolute, come first as Windows sets them.
#include "os/user_folders.h"

#include <shlobj.h>
#include <windows.h>

#include "os/file_info.h"
#include "os/rescue_files.h"
#include "os/windows/windows_calls.h"

namespace os {
namespace {

// The folder a variable of the environment names when it is an absolute path, else the known
// folder; "/" between its parts. Empty when neither gives one.
std::string UserFolder(const wchar_t* variable, REFKNOWNFOLDERID known) {
  const DWORD size = variable != nullptr ? GetEnvironmentVariableW(variable, nullptr, 0) : 0;
  if (size > 0) {
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(variable, value.data(), size));
    const std::string path = windows::PortablePath(value);
    if ((path.size() >= 3 && path[1] == ':' && path[2] == '/') || path.starts_with("//"))
      return path;
  }
  wchar_t* folder = nullptr;
  std::string path;
  if (SHGetKnownFolderPath(known, KF_FLAG_DEFAULT, nullptr, &folder) == S_OK)
    path = windows::PortablePath(folder);
  CoTaskMemFree(folder);
  return path;
}

}  // namespace

std::string ConfigHome() {
  return UserFolder(L"APPDATA", FOLDERID_RoamingAppData);
}

std::string SettingsFolder() {
  const std::string config = ConfigHome();
  return config.empty() ? "" : config + "/Quardovin";
}

std::string PicturesFolder() {
  const std::string pictures = UserFolder(nullptr, FOLDERID_Pictures);
  return !pictures.empty() && IsFolder(pictures) ? pictures : "";
}

std::string RescueFolder() {
  const std::string local = UserFolder(L"LOCALAPPDATA", FOLDERID_LocalAppData);
  return local.empty() ? "" : local + "/Quardovin/rescue";
}

}  // namespace os
