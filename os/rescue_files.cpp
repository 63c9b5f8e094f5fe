// Rescue files: the folder from the environment, each file written whole under a name of its own.
#include "os/rescue_files.h"

#include <cerrno>
#include <cstdlib>

#include "os/atomic_file.h"
#include "os/file_calls.h"
#include "os/file_info.h"
#include "os/process.h"

namespace os {
namespace {

bool AbsolutePath(const char* path) {
  return path != nullptr && path[0] == '/';
}

// Makes a folder and those above it that are missing, private to the user as the XDG base
// directories want them. False with errno set.
bool MakeFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (MakeFolder(part, FolderFor::kOwner) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  const FileInfo info = Look(folder);
  if (!info.Exists()) return false;
  if (info.kind != Kind::kFolder) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

}  // namespace

std::string RescueFolder(const char* dataHome, const char* home) {
  const auto trimmed = [](std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
  };
  if (AbsolutePath(dataHome)) return trimmed(dataHome) + "/quardovin/rescue";
  if (AbsolutePath(home)) return trimmed(home) + "/.local/share/quardovin/rescue";
  return {};
}

std::string WriteRescueFile(const std::string& folder, std::string_view name,
                            std::span<const uint8_t> bytes, std::time_t when) {
  if (!MakeFolders(folder)) return {};
  std::tm local;
  char stamp[32];
  if (!LocalTime(when, local) || std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local) == 0)
    return {};
  std::string path;
  if (WriteUnderNewName(folder + "/" + std::string(name) + "-" + stamp, ".mat", bytes, 1000,
                        path) != WriteFailure::kNone)
    return {};
  return path;
}

}  // namespace os
