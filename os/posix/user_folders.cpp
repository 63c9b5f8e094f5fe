// The XDG folders: environment variables first, then the desktop's user-dirs.dirs.
#include "os/user_folders.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "os/file_info.h"
#include "os/home_folder.h"
#include "os/journal_files.h"
#include "os/rescue_files.h"
#include "os/small_file.h"

namespace os {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The empty check matters: IsFolder takes an empty path as the current folder, which would pass
// for a folder found.
bool IsNamedFolder(const std::string& path) {
  return !path.empty() && IsFolder(path);
}

}  // namespace

// A relative value counts as unset, since it would lead elsewhere with each current folder.
std::string EnvironmentFolder(const char* variable) {
  std::string value = Environment(variable);
  return value.starts_with('/') ? value : "";
}

std::string RuntimeFolder() {
  return EnvironmentFolder("XDG_RUNTIME_DIR");
}

// Takes the home from HOME alone, without the user database that HomeFolder falls back on.
std::string ConfigHome() {
  if (const std::string config = EnvironmentFolder("XDG_CONFIG_HOME"); !config.empty())
    return config;
  if (const std::string home = EnvironmentFolder("HOME"); !home.empty()) return home + "/.config";
  return "";
}

// Returns the first absolute path given for the key, without checking that it exists; other lines
// are passed over.
std::string PicturesFolderIn(const std::string& userDirs, const std::string& home) {
  std::istringstream lines(userDirs);
  std::string line;
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
  while (std::getline(lines, line)) {
    // The size check rejects a line that is the key alone, whose one quote would serve as both
    // opening and closing and make the length below wrap around.
    if (!line.starts_with(kKey) || !line.ends_with('"') || line.size() <= kKey.size()) continue;
    // For XDG_PICTURES_DIR="$HOME/Pictures", 33 characters with a key of 18, this takes 14:
    // $HOME/Pictures.
    std::string path = line.substr(kKey.size(), line.size() - kKey.size() - 1);
    if (path.starts_with("$HOME")) {
      if (home.empty()) continue;  // no home to put there: not "/Pictures"
      path = home + path.substr(5);
    }
    if (path.starts_with('/')) return path;
  }
  return "";
}

// An absolute XDG_PICTURES_DIR decides alone: if it names no folder, the result is empty and the
// file is not consulted. `trouble` may be null.
std::string PicturesFolder(std::string* trouble) {
  if (const std::string pictures = EnvironmentFolder("XDG_PICTURES_DIR"); !pictures.empty())
    return IsNamedFolder(pictures) ? pictures : "";
  const std::string config = ConfigHome();
  if (config.empty()) return "";
  const std::string path = config + "/user-dirs.dirs";
  std::string text;
  const SmallFile read = ReadSmallFile(path, kMaxUserDirsSize, text);
  if (read != SmallFile::kRead) {
    // A missing file is ordinary and stays silent; other failures are told.
    if (trouble != nullptr && read != SmallFile::kMissing)
      *trouble = path + ": " + SmallFileTrouble(read, kMaxUserDirsSize, errno);
    return "";
  }
  const std::string folder = PicturesFolderIn(text, EnvironmentFolder("HOME"));
  return IsNamedFolder(folder) ? folder : "";
}

std::string SettingsFolder() {
  const std::string config = ConfigHome();
  return config.empty() ? "" : config + "/quardovin";
}

// The two-argument JournalFolder gets XDG_STATE_HOME unchecked, null when unset, and a null home
// when none is known.
std::string JournalFolder() {
  const std::string home = HomeFolder();
  return JournalFolder(std::getenv("XDG_STATE_HOME"), home.empty() ? nullptr : home.c_str());
}

std::string RescueFolder() {
  const std::string home = HomeFolder();
  return RescueFolder(std::getenv("XDG_DATA_HOME"), home.empty() ? nullptr : home.c_str());
}

}  // namespace os
