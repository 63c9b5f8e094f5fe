// The journal's files: the drawing a window keeps on disk while the editor runs, against the ends
// the program cannot see (SIGKILL, a crash, a power cut), and what a later start finds of them.
//
// A journal is two files in $XDG_STATE_HOME/quardovin (~/.local/state/quardovin when that is
// unset, empty or not an absolute path), named for the machine and the process that keep them:
// drawing-<machine>-<pid>.mat, the two pictures in a car file's 450 bytes, and
// drawing-<machine>-<pid>.txt, a few lines naming the car, its folder and the start. Each is
// written whole (os/atomic_file.h) and its folder flushed after the rename.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/atomic_file.h"
#include "os/small_file.h"

namespace os {

// The journal folder for an environment's XDG_STATE_HOME and HOME (null when unset); empty when
// neither gives one.
std::string JournalFolder(const char* stateHome, const char* home);
// The journal folder of this process's environment (HOME falls back to the user's entry); on
// Windows %LOCALAPPDATA%/Quardovin.
std::string JournalFolder();

inline constexpr std::string_view kJournalDrawing = ".mat";
inline constexpr std::string_view kJournalLines = ".txt";

// "drawing-<machine>-<pid>": both files' name before the extension.
std::string JournalStem(std::string_view machine, long pid);
// The machine and process a journal file's name (with its extension) tells; a pid of 0 for any
// other name.
struct JournalOwner {
  std::string machine;
  long pid = 0;
  std::string_view extension;  // kJournalDrawing or kJournalLines
};
JournalOwner JournalOwnerOf(std::string_view name);

// What the lines say.
struct JournalLines {
  std::string car;          // the car's name: 1 to 8 of A-Z and 0-9
  std::string folder;       // the folder its car file was to go to
  std::time_t started = 0;  // when the editor opened
};
// The lines' text: "quardovin journal", then "car NAME", "folder PATH", "started SECONDS" (since
// 1970, UTC) and the start in local time as a comment.
std::string FormatJournalLines(const JournalLines& lines);
// The lines a text holds; nothing when it is not such a text, or its car's name is not one.
std::optional<JournalLines> ParseJournalLines(std::string_view text);

// Writes a journal file whole, then flushes its folder, so that after a power cut the name holds
// either the file it held or the whole new one. kNone when it is in place; otherwise the step
// that failed (a failed folder flush counts as kCommit), errno set and no hidden file left.
WriteFailure WriteJournalFile(const std::string& path, std::span<const uint8_t> bytes);

// How a journal's files are read: plain files of the user's only, a link never followed.
inline constexpr SmallFileRules kJournalFileRules{.followLinks = false, .oursOnly = true};
// What a line says of a journal's file that was not read.
std::string_view JournalFileProblem(SmallFile found);

// The stems of the journals in a folder that processes of this machine left and that no longer
// run (either file of the two is enough), sorted. Another machine's journals and a live
// process's are never among them.
std::vector<std::string> LeftJournals(const std::string& folder);

}  // namespace os
