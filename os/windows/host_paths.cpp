// A host path's folder over Windows, where "\" parts a path as "/" does and a drive leads it.
#include "os/host_paths.h"

namespace os {

std::string FolderOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  // "C:name" lies in the current folder of drive C.
  const bool drive = path.size() >= 2 && path[1] == ':';
  if (cut == std::string::npos) return drive ? path.substr(0, 2) + "." : std::string();
  if (cut == 0 || (drive && cut == 2)) return path.substr(0, cut + 1);
  return path.substr(0, cut);
}

}  // namespace os
