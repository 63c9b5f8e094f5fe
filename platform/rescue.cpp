// The drawing kept while it is being saved, written to the rescue folder by an exit procedure
// when the program ends before the save is done.
#include "platform/rescue.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/dos_host.h"
#include "platform/rescue_host.h"
#include "platform/runtime.h"

namespace pc {
namespace {

// The file being saved, while its save is not done: its name and bytes.
struct Kept {
  bool held = false;
  uint64_t commits = 0;  // files put in place before it
  std::string name;
  std::vector<uint8_t> bytes;
};
Kept kept;
// The last rescue's line on standard error.
std::string note;

bool AbsolutePath(const char* path) {
  return path != nullptr && path[0] == '/';
}

// Makes a folder and those above it that are missing, private to the user as the XDG base
// directories want them. False with errno set.
bool MakeFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

// The program ends while a save is not done: the drawing goes to the rescue folder.
void RescueAtEnd() {
  Kept drawing = std::move(kept);
  kept = Kept{};
  if (!drawing.held || CommittedFiles() != drawing.commits) return;  // saved
  const std::string folder = RescueFolder();
  std::string path;
  if (folder.empty())
    errno = ENOENT;
  else
    path = WriteRescueFile(folder, drawing.name, drawing.bytes, std::time(nullptr));
  if (!path.empty())
    note = "quardovin: the drawing was kept in " + path + "\n";
  else
    note = "quardovin: keeping the drawing failed too (" +
           (folder.empty() ? std::string("no home folder") : folder) + ": " + std::strerror(errno) +
           ")\n";
  std::fflush(stdout);  // after the report
  std::fputs(note.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

void KeepUntilSaved(std::string_view name, const uint8_t* bytes, size_t size) {
  kept.held = true;
  kept.commits = CommittedFiles();
  kept.name = name;
  kept.bytes.assign(bytes, bytes + size);
  AddExitProc(RescueAtEnd);
}

std::string RescueFolder(const char* dataHome, const char* home) {
  const auto trimmed = [](std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
  };
  if (AbsolutePath(dataHome)) return trimmed(dataHome) + "/quardovin/rescue";
  if (AbsolutePath(home)) return trimmed(home) + "/.local/share/quardovin/rescue";
  return {};
}

std::string RescueFolder() {
  const char* home = std::getenv("HOME");
  if (!AbsolutePath(home))
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr) home = user->pw_dir;
  return RescueFolder(std::getenv("XDG_DATA_HOME"), home);
}

std::string WriteRescueFile(const std::string& folder, std::string_view name,
                            std::span<const uint8_t> bytes, std::time_t when) {
  if (!MakeFolders(folder)) return {};
  std::tm local;
  char stamp[32];
  if (::localtime_r(&when, &local) == nullptr ||
      std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local) == 0)
    return {};
  std::string path;
  if (WriteUnderNewName(folder + "/" + std::string(name) + "-" + stamp, ".mat", bytes, 1000,
                        path) != WriteFailure::kNone)
    return {};
  return path;
}

const std::string& RescueNote() {
  return note;
}

}  // namespace pc
