// The window's journal: the drawing on the screen kept on disk while the editor runs, so that an
// end the program cannot see (SIGKILL, a crash, a power cut) costs at most the last second of
// it; and the next start's turning of a journal left behind into a rescue file.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "os/file_calls.h"
#include "pc/host.h"

namespace pc {

// Where a journal is kept and what its lines say of the run.
struct JournalSetup {
  std::string folder;     // empty: no journal is kept
  std::string stem;       // the files' name before the extension (os/journal_files.h)
  std::string carFolder;  // the folder the car's file goes to
  // From the first change not yet written to its write: a burst of changes costs one write,
  // and the last change is on disk this long after it (and the write's own time).
  std::chrono::milliseconds pause{1000};
  // Where the line saying that the drawing cannot be kept goes, once a run; null: standard
  // error.
  std::function<void(const std::string& line)> tell;
  // Called on the writer's thread once that line waits for TakeNotice (a window wakes to show
  // it); null: nothing.
  std::function<void()> noticed;
};
// This run's: the environment's journal folder, this machine and process, the working folder's
// cars.
JournalSetup ThisRunsJournal();

class Journal {
 public:
  explicit Journal(JournalSetup setup);
  // Stops the writer; the files stay as they are.
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // On the program's thread, after a present: when the screen changed since the last look and
  // the program has a drawing to lose (pc/runtime.h), reads it, and hands one that differs from
  // the last to the writer's thread. When the editor opens, the writer takes the journal's lock
  // (making its folder when it is missing), so that a journal that cannot be kept is told at
  // once. Never waits for the disk; costs nothing while nothing changes, and no timer runs: an
  // idle process sleeps.
  void Look(const Machine& machine);
  // On the program's thread: the line that says the drawing cannot be kept, once, the first
  // time it is asked after the journal failed (for a window's passing notice); none otherwise.
  // It went to standard error (or `tell`) when the journal failed.
  std::optional<std::string> TakeNotice();
  // Waits until the writer has done what it was given to do at once (the editor's opening, a
  // write under way); a change that waits for its pause still waits.
  void Settle();
  // Writes `bytes` into the journal now unless it holds them already, and waits for that; true
  // with the drawing file's path when it holds them. The files then stay at the end.
  bool Hold(std::span<const uint8_t> bytes, std::string& path);
  // The program has ended. When its drawing is safe (saved, or in a rescue file) the journal's
  // files go; otherwise what was handed is written and they stay, for the next start. The
  // drawing file's path when it stays with a drawing in it, else empty.
  std::string End(bool drawingSafe);

  std::string DrawingPath() const;
  std::string LinesPath() const;
  // Writes of the drawing tried so far.
  int Writes() const;

 private:
  using Clock = std::chrono::steady_clock;
  void Hand(std::vector<uint8_t> bytes);
  void StartWriter();
  void Writer();
  bool Prepare();
  bool WriteFiles(const std::vector<uint8_t>& bytes);
  void Trouble(const std::string& path, int error);
  void WaitForWrites(std::unique_lock<std::mutex>& lock);
  std::string PathOf(std::string_view extension) const;
  void ReleaseLock();

  const JournalSetup setup_;
  // The program's thread only.
  DrawingReader looking_ = nullptr;  // the reader of the last look
  uint64_t lookedAt_ = 0;            // the plane's version at the last look
  std::vector<uint8_t> seen_;        // the drawing the last look found

  // Shared with the writer, under mutex_.
  mutable std::mutex mutex_;
  std::condition_variable wake_;  // the writer: something to write, or the end
  std::condition_variable done_;  // a waiter: a write is done
  std::optional<std::vector<uint8_t>> pending_;
  std::optional<std::vector<uint8_t>> unwritten_;  // the newest drawing, when its write failed
  Clock::time_point due_;
  std::string car_;
  std::time_t started_ = 0;
  bool now_ = false;                   // write what is pending at once
  bool quit_ = false;                  // the writer ends
  bool writing_ = false;               // a write is under way
  bool prepare_ = false;               // the editor opened: take the journal
  bool keep_ = false;                  // the files stay at the end whatever it is
  std::vector<uint8_t> onDisk_;        // what the drawing file holds; empty before the first write
  std::string stem_;                   // the files' name taken (setup_.stem, or an instance of it)
  std::optional<std::string> notice_;  // the trouble's line, until the window takes it
  int writes_ = 0;
  // The writer's (and the end's once it has stopped).
  os::Fd lock_ = os::kNoFile;  // the lock file held while the journal is this run's
  bool taken_ = false;         // a stem was taken (with its lock, where the system gives one)
  bool linesWritten_ = false;
  bool told_ = false;  // the trouble was told: once a run
  std::thread writer_;
};

// The end of a run that kept `journal`, with the program's exit code: the drawing is safe when
// the program ended as it chose (a saved car, or nothing to save) or a rescue file holds it. A
// journal that stays with a drawing in it is told on standard error unless the rescue's line
// already told it; the line told, or empty.
std::string EndJournal(Journal& journal, int code);

// At start, before the menu: each journal a process of this machine left and that no longer
// runs becomes a rescue file (named for the time of its last write) and goes; a damaged one is
// left alone. One line for each, as standard error shows it.
std::vector<std::string> RescueLeftJournals(const std::string& folder);

// The text of the message box that tells a start from the desktop what those lines say; none
// when there is nothing to tell.
std::optional<std::string> StartNoticeText(const std::vector<std::string>& lines);

}  // namespace pc
