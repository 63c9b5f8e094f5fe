// The system side of keeping a drawing: where rescued drawings go and how one is written. For
// hosts and tests; the program calls only pc/rescue.h.
//
// A rescued drawing is NAME-YYYYMMDD-HHMMSS.mat (local time; "-2", "-3"... before ".mat" when
// that name is taken), written as a car file is: a hidden file beside it, flushed to disk and
// renamed into place. It goes to the first of a short chain of places that takes it: the rescue
// folder of the user's data ($XDG_DATA_HOME/quardovin/rescue, or ~/.local/share/quardovin/rescue
// when XDG_DATA_HOME is unset, empty or not an absolute path), then $XDG_RUNTIME_DIR/quardovin
// (memory that lasts until the user logs out), then a folder of the user's own in the system's
// temporary folder, then the working folder: a full disk holding both the cars and the home
// folder still keeps the drawing. On Windows the rescue folder is
// %LOCALAPPDATA%/Quardovin/rescue.
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// The rescue folder for an environment's XDG_DATA_HOME and HOME (null when unset); empty when
// neither gives one.
std::string RescueFolder(const char* dataHome, const char* home);
// The rescue folder of this process's environment (HOME falls back to the user's entry; on
// Windows LOCALAPPDATA to the Local AppData known folder).
std::string RescueFolder();

// One place of the chain.
struct RescuePlace {
  enum class Kind : uint8_t { kData, kRuntime, kTemporary, kWorking } kind = Kind::kData;
  std::string folder;  // empty for a data folder there is none of (no home folder)
};

// What the chain is made of.
struct RescueEnvironment {
  const char* dataHome = nullptr;     // XDG_DATA_HOME, null when unset
  const char* home = nullptr;         // the home folder, null when none is known
  const char* runtimeHome = nullptr;  // XDG_RUNTIME_DIR, null when unset
  std::string temporary;              // UsersTemporaryFolder()
  std::string working;                // the current folder, absolute; empty when unknown
};
// The places in the order they are tried: the data folder always (its folder empty when there is
// none), the runtime folder when XDG_RUNTIME_DIR is an absolute path, the user's temporary folder
// and the working folder when they are known.
std::vector<RescuePlace> RescuePlaces(const RescueEnvironment& environment);
// The places of this process's environment.
std::vector<RescuePlace> RescuePlaces();

// Makes a folder and those above it that are missing, private to the user as the XDG base
// directories want them. False with errno set.
bool MakePrivateFolders(const std::string& folder);

// Writes `bytes` as a new rescue file for `name` saved at `when` in `folder`, making the folder
// (and those above it) as needed; a file of that name and time that holds these bytes already
// (a drawing a start kept there before) is taken as it is. The file's path, or empty with
// errno set.
std::string WriteRescueFile(const std::string& folder, std::string_view name,
                            std::span<const uint8_t> bytes, std::time_t when);

// A place the chain tried in vain, and why.
struct RescueMiss {
  std::string folder;  // empty: there was no such folder
  std::string why;     // the system's message, or what was wrong with the folder
};
// Where a drawing went.
struct Rescued {
  std::string path;                // the file written; empty when no place took it
  RescuePlace::Kind kind;          // the place that took it
  std::vector<RescueMiss> missed;  // the places tried before it (all of them when none took it)
};
// Writes `bytes` as a rescue file in the first of `places` that takes it. The user's temporary
// folder is used only when it is a folder (not a link) of the user's that nobody else may use.
Rescued KeepInFirstPlace(const std::vector<RescuePlace>& places, std::string_view name,
                         std::span<const uint8_t> bytes, std::time_t when);

// The places missed, as a line tells them: "FOLDER: WHY; FOLDER: WHY".
std::string MissedPlaces(const std::vector<RescueMiss>& missed);
// What a line says of the place that took a drawing, after its path: nothing for the data
// folder; for the others what kind of place it is.
std::string_view PlaceNote(RescuePlace::Kind kind);
// Whether a place keeps what it holds when the system starts again, or the user logs out: the
// data and working folders do; the runtime folder is memory, and the system may empty the
// temporary folder.
bool OutlivesRestart(RescuePlace::Kind kind);

}  // namespace os
