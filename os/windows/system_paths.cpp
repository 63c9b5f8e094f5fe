// Paths over Windows, where "\" parts a path as "/" does and a drive may lead it.
#include "os/system_paths.h"

namespace os {

std::string FolderOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  // "C:name" lies in the current folder of drive C.
  const bool drive = path.size() >= 2 && path[1] == ':';
  if (cut == std::string::npos) return drive ? path.substr(0, 2) + "." : std::string();
  if (cut == 0 || (drive && cut == 2)) return path.substr(0, cut + 1);
  return path.substr(0, cut);
}

bool IsAbsolutePath(std::string_view path) {
  const auto separator = [](char c) { return c == '/' || c == '\\'; };
  return (path.size() >= 3 && path[1] == ':' && separator(path[2])) ||
         (path.size() >= 2 && separator(path[0]) && separator(path[1]));
}

std::string PathForPeople(std::string_view path) {
  std::string shown(path);
  for (char& c : shown)
    if (c == '/') c = '\\';
  return shown;
}

}  // namespace os
