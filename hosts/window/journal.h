// The window's journal: the drawing on the screen kept on disk while the editor runs, so that an
// end the program cannot see (SIGKILL, a crash, a power cut) costs at most the last second of
// it; and the next start's turning of a journal left behind into a rescue file.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "pc/host.h"

namespace pc {

// Where a journal is kept and what its lines say of the run.
struct JournalSetup {
  std::string folder;     // empty: no journal is kept
  std::string stem;       // both files' name before the extension (os/journal_files.h)
  std::string carFolder;  // the folder the car's file goes to
  // From the first change not yet written to its write: a burst of changes costs one write,
  // and the last change is on disk this long after it (and the write's own time).
  std::chrono::milliseconds pause{1000};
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
  // the last to the writer's thread. Never waits for the disk; costs nothing while nothing
  // changes, and no timer runs: an idle process sleeps.
  void Look(const Machine& machine);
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
  bool WriteFiles(const std::vector<uint8_t>& bytes);
  void WaitForWrites(std::unique_lock<std::mutex>& lock);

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
  bool now_ = false;             // write what is pending at once
  bool quit_ = false;            // the writer ends
  bool writing_ = false;         // a write is under way
  bool keep_ = false;            // the files stay at the end whatever it is
  std::vector<uint8_t> onDisk_;  // what the drawing file holds; empty before the first write
  bool linesWritten_ = false;
  int writes_ = 0;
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
