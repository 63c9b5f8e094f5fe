// The XDG folders: environment variables first, then the desktop's user-dirs.dirs.
#include "os/user_folders.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "os/file_info.h"
#include "os/process.h"
#include "os/rescue_files.h"

namespace os {
namespace {

// Works out the user's folders from environment variables, with an empty string meaning none is
// known. PicturesFolder and SettingsFolder build on ConfigHome, and only the pictures folder is
// checked to exist.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool IsNamedFolder(const std::string& path) {
  return !path.empty() && IsFolder(path);
}

}  // namespace

std::string ConfigHome() {
  if (const std::string config = Environment("XDG_CONFIG_HOME"); config.starts_with('/'))
    return config;
  if (const std::string home = Environment("HOME"); !home.empty()) return home + "/.config";
  return "";
}

std::string PicturesFolderIn(const std::string& userDirs, const std::string& home) {
  std::istringstream lines(userDirs);
  std::string line;
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
  while (std::getline(lines, line)) {
    // A line ending right after the opening quote passes both quote tests with that one character;
    // the size test keeps the length below from wrapping.
    if (!line.starts_with(kKey) || !line.ends_with('"') || line.size() <= kKey.size()) continue;
    // For "$HOME/Pics" in quotes the line has 29 characters and the key 18, leaving 10 without the
    // closing quote.
    std::string path = line.substr(kKey.size(), line.size() - kKey.size() - 1);
    if (path.starts_with("$HOME")) path = home + path.substr(5);
    if (path.starts_with('/')) return path;
  }
  return "";
}

std::string PicturesFolder() {
  // A variable that is set settles the answer, so user-dirs.dirs is not consulted even when the
  // folder is missing.
  if (const std::string pictures = Environment("XDG_PICTURES_DIR"); !pictures.empty())
    return IsNamedFolder(pictures) ? pictures : "";
  const std::string config = ConfigHome();
  if (config.empty()) return "";
  std::ifstream file(config + "/user-dirs.dirs");
  std::ostringstream text;
  text << file.rdbuf();
  const std::string folder = PicturesFolderIn(text.str(), Environment("HOME"));
  return IsNamedFolder(folder) ? folder : "";
}

std::string SettingsFolder() {
  const std::string config = ConfigHome();
  // Without the test an unknown home would give "/quardovin" at the root.
  return config.empty() ? "" : config + "/quardovin";
}

std::string RescueFolder() {
  const std::string home = HomeFolder();
  return RescueFolder(std::getenv("XDG_DATA_HOME"), home.empty() ? nullptr : home.c_str());
}

}  // namespace os
