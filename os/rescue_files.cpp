// Rescue files: the chain of places from the environment, each file written whole under a name of
// its own.
#include "os/rescue_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "os/atomic_file.h"
#include "os/current_folder.h"
#include "os/file_calls.h"
#include "os/file_info.h"
#include "os/home_folder.h"
#include "os/local_time.h"
#include "os/small_file.h"
#include "os/user_folders.h"

namespace os {
namespace {

// A rescue file already there is taken as it is only when it is a plain file of the user's.
constexpr SmallFileRules kRescueFileRules{.followLinks = false, .oursOnly = true};

// Builds the ordered chain of places for a rescued drawing and writes it into the first that
// works. RescuePlaces fills the chain from given values or from the process's environment, and
// KeepInFirstPlace walks it, letting WriteRescueFile make the folder and the file. An empty path
// sends it on to the next place, with the reason kept in a list that MissedPlaces turns into text.
// Only the temporary folder has to pass UsablePrivateFolder first.
bool AbsolutePath(const char* path) {
  return path != nullptr && path[0] == '/';
}

// A folder without the slashes at its end ("/" becomes "", for names to be put after it).
std::string Trimmed(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

// The user's folder in the system's temporary folder, where anyone may make a name: only one
// that is a real folder of the user's, closed to everyone else, is taken (made so when missing).
bool UsablePrivateFolder(const std::string& folder, std::string& why) {
  FileInfo info = LookAtName(folder);
  if (!info.Exists()) {
    // EEXIST is no failure: another process may have made the name since the look, and the second
    // look judges whatever is there now.
    if (MakeFolder(folder, FolderFor::kOwner) != 0 && errno != EEXIST) {
      why = std::strerror(errno);
      return false;
    }
    info = LookAtName(folder);
  }
  if (info.kind != Kind::kFolder || !info.ours || !info.ownerOnly) {
    // A link is also not a folder, so it is tested first to get its own wording.
    why = info.kind == Kind::kLink     ? "a link, not a folder"
          : info.kind != Kind::kFolder ? "not a folder"
          : !info.ours                 ? "a folder of another user"
                                       : "a folder others may use";
    return false;
  }
  return true;
}

}  // namespace

std::string RescueFolder(const char* dataHome, const char* home) {
  if (AbsolutePath(dataHome)) return Trimmed(dataHome) + "/quardovin/rescue";
  if (AbsolutePath(home)) return Trimmed(home) + "/.local/share/quardovin/rescue";
  return {};
}

std::vector<RescuePlace> RescuePlaces(const RescueEnvironment& environment) {
  using Place = RescuePlace::Kind;
  std::vector<RescuePlace> places;
  // Pushed even when its folder is empty, so the list is never empty and the data place is always
  // at the front, which the overload below relies on.
  places.push_back({Place::kData, RescueFolder(environment.dataHome, environment.home)});
  if (AbsolutePath(environment.runtimeHome))
    places.push_back({Place::kRuntime, Trimmed(environment.runtimeHome) + "/quardovin"});
  if (!environment.temporary.empty()) places.push_back({Place::kTemporary, environment.temporary});
  if (!environment.working.empty()) places.push_back({Place::kWorking, environment.working});
  return places;
}

std::vector<RescuePlace> RescuePlaces() {
  const std::string home = HomeFolder();
  const std::string runtime = RuntimeFolder();
  RescueEnvironment environment;
  // The environment holds bare pointers, so `home` and `runtime` must outlive the call that reads
  // them.
  environment.dataHome = std::getenv("XDG_DATA_HOME");
  environment.home = home.empty() ? nullptr : home.c_str();
  environment.runtimeHome = runtime.empty() ? nullptr : runtime.c_str();
  environment.temporary = UsersTemporaryFolder();
  environment.working = CurrentFolder();
  std::vector<RescuePlace> places = RescuePlaces(environment);
  places.front().folder = RescueFolder();  // the system's own (on Windows its known folder)
  return places;
}

bool MakePrivateFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    // A folder made is flushed into its own: what is written in it next outlives a power cut.
    if (MakeFolder(part, FolderFor::kOwner) == 0) {
      if (FlushFolderOf(part) != 0) return false;
    } else if (errno != EEXIST) {
      return false;
    }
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

std::string WriteRescueFile(const std::string& folder, std::string_view name,
                            std::span<const uint8_t> bytes, std::time_t when) {
  if (!MakePrivateFolders(folder)) return {};
  std::tm local;
  char stamp[32];
  if (!LocalTime(when, local) || std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local) == 0)
    return {};
  const std::string stem = (folder == "/" ? "" : folder) + "/" + std::string(name) + "-" + stamp;
  constexpr int kNames = 1000;
  std::string path;
  // Kept there already, by an earlier start whose rescue could not outlive a restart.
  std::vector<uint8_t> held;
  for (int number = 1; number <= kNames; ++number) {
    path = NumberedName(stem, number, ".mat");
    const SmallFile found = ReadSmallFile(path, bytes.size(), held, kRescueFileRules);
    if (found == SmallFile::kMissing) break;
    if (found == SmallFile::kRead &&
        std::equal(held.begin(), held.end(), bytes.begin(), bytes.end()))
      return path;
  }
  if (WriteUnderNewName(stem, ".mat", bytes, kNames, path) != WriteFailure::kNone) return {};
  return path;
}

Rescued KeepInFirstPlace(const std::vector<RescuePlace>& places, std::string_view name,
                         std::span<const uint8_t> bytes, std::time_t when) {
  // The kind stays kData when no place takes the drawing, so callers must test `path` before using
  // it.
  Rescued rescued{{}, RescuePlace::Kind::kData, {}};
  for (const RescuePlace& place : places) {
    std::string why;
    if (place.folder.empty()) {
      rescued.missed.push_back({"", "no home folder"});
      continue;
    }
    // Checked before WriteRescueFile, which would accept a folder that already exists whoever owns
    // it.
    if (place.kind == RescuePlace::Kind::kTemporary && !UsablePrivateFolder(place.folder, why)) {
      rescued.missed.push_back({place.folder, why});
      continue;
    }
    std::string path = WriteRescueFile(place.folder, name, bytes, when);
    if (!path.empty()) {
      rescued.path = std::move(path);
      rescued.kind = place.kind;
      return rescued;
    }
    // errno still belongs to the failed write here; another system call in between could replace
    // it.
    rescued.missed.push_back({place.folder, std::strerror(errno)});
  }
  return rescued;
}

std::string MissedPlaces(const std::vector<RescueMiss>& missed) {
  std::string text;
  for (const RescueMiss& miss : missed) {
    if (!text.empty()) text += "; ";
    // A miss without a folder gives its reason alone, as in "no home folder; /tmp/x: not a
    // folder".
    text += miss.folder.empty() ? miss.why : miss.folder + ": " + miss.why;
  }
  return text;
}

bool OutlivesRestart(RescuePlace::Kind kind) {
  return kind == RescuePlace::Kind::kData || kind == RescuePlace::Kind::kWorking;
}

std::string_view PlaceNote(RescuePlace::Kind kind) {
  switch (kind) {
    case RescuePlace::Kind::kData:
      return "";
    case RescuePlace::Kind::kRuntime:
      return "in memory until you log out";
    case RescuePlace::Kind::kTemporary:
      return "in the temporary folder, which the system may empty when it starts again";
    case RescuePlace::Kind::kWorking:
      return "in the working folder";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

}  // namespace os
