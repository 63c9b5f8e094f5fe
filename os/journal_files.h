// The journal's files: the drawing a window keeps on disk while the editor runs, against the ends
// the program cannot see (SIGKILL, a crash, a power cut), and what a later start finds of them.
//
// A journal is three files in $XDG_STATE_HOME/quardovin (~/.local/state/quardovin when that is
// unset, empty or not an absolute path), named for the machine and the process that keep them:
// drawing-<machine>-<pid>.mat, the two pictures in a car file's 450 bytes;
// drawing-<machine>-<pid>.txt, a few lines naming the car, its folder and the start; and
// drawing-<machine>-<pid>.lock, empty, which the live process holds locked (os/process_lock.h)
// from the moment the editor opens, so that whether it still runs is never told by its number
// alone. The drawing and the lines are each written whole (os/atomic_file.h), their folder
// flushed.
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
inline constexpr std::string_view kJournalLock = ".lock";

// "drawing-<machine>-<pid>": the files' name before the extension; "drawing-<machine>-<pid>.<n>"
// for the nth journal of one machine and number (n from 2): two live processes of one number (in
// two PID namespaces), or a journal an earlier process of that number left, each take their own.
std::string JournalStem(std::string_view machine, long pid, int instance = 1);
// `stem` for the first instance, `stem` + "." + n for the nth after it.
std::string InstanceStem(std::string_view stem, int instance);
// The machine and process a journal file's name (with its extension) tells; a pid of 0 for any
// other name.
struct JournalOwner {
  std::string machine;
  long pid = 0;
  int instance = 1;
  std::string_view extension;  // kJournalDrawing, kJournalLines or kJournalLock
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

// Writes a journal file whole (its folder flushed), so that after a power cut the name holds
// either the file it held or the whole new one. kNone when it is in place; otherwise the step
// that failed, errno set and no hidden file left.
WriteFailure WriteJournalFile(const std::string& path, std::span<const uint8_t> bytes);

// How a journal's files are read: plain files of the user's only, a link never followed.
inline constexpr SmallFileRules kJournalFileRules{.followLinks = false, .oursOnly = true};

// The journal of this process, taken when the editor opens: the first instance of `stem` in
// `folder` (which must exist) that no live process holds and that no journal left behind uses,
// so that nothing of another run is ever written over. Its stem, and its lock file held: kNoFile
// where the file system gives no lock (the journal is then kept without one, and told by its
// process number alone). False with errno set when no instance can be taken.
bool TakeJournal(const std::string& folder, std::string_view stem, std::string& taken, Fd& lock);
// Whether the lock `lock` holds is still on the file `path` names (a journal folder removed and
// made again holds a lock file of nobody's).
bool StillLocked(Fd lock, const std::string& path);

// A journal a process that is gone left, held by the start that found it: the lock its owner
// held, taken now, keeps every other start (and a second instance starting at the same moment)
// away from it until Done or the end of this object.
class LeftJournal {
 public:
  LeftJournal(std::string stem, std::string lockPath, Fd lock);
  LeftJournal(LeftJournal&& other) noexcept;
  LeftJournal& operator=(LeftJournal&& other) noexcept;
  ~LeftJournal();  // lets it go; its files stay for a later start
  LeftJournal(const LeftJournal&) = delete;
  LeftJournal& operator=(const LeftJournal&) = delete;

  const std::string& Stem() const { return stem_; }
  // Its drawing and lines are gone: its lock file goes, then the lock.
  void Done();

 private:
  std::string stem_;
  std::string lockPath_;
  Fd lock_ = kNoFile;
};

// The journals in a folder that processes of this machine left and that no longer run (any of
// its files is enough), sorted by stem, each held. A journal whose lock is held is a live
// process's, whatever its number says, and is never among them; one without a lock file (of an
// older version, or a file system with no locks) is told by its number. Another machine's
// journals are never among them either: its numbers are not this machine's to look for.
std::vector<LeftJournal> LeftJournals(const std::string& folder);

}  // namespace os
