// The journal's looks on the program's thread, its writes on a thread of its own, and the start's
// rescue of what an earlier run left.
#include "hosts/window/journal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>

#include "os/atomic_file.h"
#include "os/current_folder.h"
#include "os/file_calls.h"
#include "os/file_info.h"
#include "os/journal_files.h"
#include "os/process.h"
#include "os/process_lock.h"
#include "os/rescue_files.h"
#include "pc/host.h"
#include "pc/machine.h"

namespace pc {
namespace {

constexpr size_t kCarSize = 450;
// More than any lines a journal writes: a car's name, a folder's path and the start.
constexpr size_t kLinesLimit = 8192;

std::string Joined(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

}  // namespace

JournalSetup ThisRunsJournal() {
  JournalSetup setup;
  setup.folder = os::JournalFolder();
  setup.stem = os::JournalStem(os::MachineTag(), os::ProcessId());
  const std::string working = os::CurrentFolder();
  setup.carFolder = Joined(working, "cars");
  return setup;
}

Journal::Journal(JournalSetup setup) : setup_(std::move(setup)), stem_(setup_.stem) {}

Journal::~Journal() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    now_ = false;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
  ReleaseLock();
}

std::string Journal::PathOf(std::string_view extension) const {
  std::lock_guard lock(mutex_);
  return Joined(setup_.folder, stem_ + std::string(extension));
}

std::string Journal::DrawingPath() const {
  return PathOf(os::kJournalDrawing);
}

std::string Journal::LinesPath() const {
  return PathOf(os::kJournalLines);
}

int Journal::Writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

void Journal::Look(const Machine& machine) {
  if (setup_.folder.empty()) return;
  const DrawingReader reader = CurrentDrawingReader();
  if (reader == nullptr) {
    looking_ = nullptr;
    return;
  }
  const uint64_t version = machine.plane.version;
  if (reader == looking_ && version == lookedAt_) return;
  lookedAt_ = version;
  const DrawingOnScreen drawing = reader();
  std::vector<uint8_t> bytes(drawing.bytes, drawing.bytes + drawing.size);
  if (reader != looking_) {
    // The editor has just opened: what it shows is the car as it was, nothing to lose yet; but
    // whether it can be kept is told now, not at the first change.
    looking_ = reader;
    seen_ = std::move(bytes);
    {
      std::lock_guard lock(mutex_);
      car_ = drawing.name;
      started_ = std::time(nullptr);
      prepare_ = true;
      StartWriter();
    }
    wake_.notify_one();
    return;
  }
  if (bytes == seen_) return;  // drawn, but not in the pictures (the colour in hand)
  seen_ = bytes;
  Hand(std::move(bytes));
}

std::optional<std::string> Journal::TakeNotice() {
  std::lock_guard lock(mutex_);
  return std::exchange(notice_, std::nullopt);
}

void Journal::Settle() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return !prepare_ && !writing_; });
}

void Journal::Hand(std::vector<uint8_t> bytes) {
  {
    std::lock_guard lock(mutex_);
    if (!pending_) due_ = Clock::now() + setup_.pause;
    pending_ = std::move(bytes);
    unwritten_.reset();  // a newer drawing stands for it
    StartWriter();
  }
  wake_.notify_one();
}

void Journal::StartWriter() {
  if (!writer_.joinable()) writer_ = std::thread(&Journal::Writer, this);
}

void Journal::Writer() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || now_ || prepare_ || pending_.has_value(); });
    if (prepare_ && !quit_) {
      writing_ = true;
      lock.unlock();
      Prepare();
      lock.lock();
      writing_ = false;
      prepare_ = false;
      done_.notify_all();
      continue;
    }
    prepare_ = false;
    if (!pending_) {
      now_ = false;
      done_.notify_all();
      if (quit_) return;
      continue;
    }
    if (quit_ && !now_) return;  // the drawing is safe: what is pending is not needed
    if (!now_) {
      wake_.wait_until(lock, due_, [this] { return quit_ || now_; });
      if (quit_ && !now_) return;
    }
    std::vector<uint8_t> bytes = std::move(*pending_);
    pending_.reset();
    writing_ = true;
    lock.unlock();
    const bool written = WriteFiles(bytes);
    lock.lock();
    writing_ = false;
    ++writes_;
    if (written) {
      onDisk_ = std::move(bytes);
      unwritten_.reset();
    } else if (!pending_) {
      // Kept for the end or the next change: tried again at once it could fail for ever.
      unwritten_ = std::move(bytes);
    }
    if (!pending_) now_ = false;
    done_.notify_all();
  }
}

void Journal::ReleaseLock() {
  os::Unlock(std::exchange(lock_, os::kNoFile));
}

bool Journal::Prepare() {
  // The folder, made again when it went while the editor ran: what was in it went with it.
  if (!os::IsFolder(setup_.folder)) {
    ReleaseLock();
    taken_ = false;
    linesWritten_ = false;
    {
      std::lock_guard lock(mutex_);
      onDisk_.clear();
    }
    if (!os::MakePrivateFolders(setup_.folder)) {
      Trouble(setup_.folder, errno);
      return false;
    }
  }
  // The lock, taken again when its file went (the folder removed, or the file alone).
  const std::string lockPath = PathOf(os::kJournalLock);
  if (taken_ && lock_ != os::kNoFile && !os::StillLocked(lock_, lockPath)) {
    ReleaseLock();
    os::Fd lock = os::kNoFile;
    const os::Locked again = os::LockFile(lockPath, true, lock);
    lock_ = lock;
    // Held: another instance of the same number took the name meanwhile; this run's journal
    // starts again under a name of its own.
    if (again == os::Locked::kHeld) taken_ = false;
  }
  if (!taken_) {
    std::string stem;
    os::Fd lock = os::kNoFile;
    if (!os::TakeJournal(setup_.folder, setup_.stem, stem, lock)) {
      Trouble(setup_.folder, errno);
      return false;
    }
    lock_ = lock;
    taken_ = true;
    std::lock_guard guard(mutex_);
    if (stem != stem_) {
      stem_ = stem;
      linesWritten_ = false;
      onDisk_.clear();
    }
  }
  // The lines, written again when they went: a drawing file is never left without them.
  if (linesWritten_ && os::LookAtName(LinesPath()).kind == os::Kind::kFile) return true;
  os::JournalLines lines;
  {
    std::lock_guard lock(mutex_);
    lines.car = car_;
    lines.started = started_;
  }
  if (lines.car.empty()) return false;  // never looked at a drawing: nothing to name
  lines.folder = setup_.carFolder;
  const std::string text = os::FormatJournalLines(lines);
  const std::string path = LinesPath();
  if (os::WriteJournalFile(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}) !=
      os::WriteFailure::kNone) {
    linesWritten_ = false;
    Trouble(path, errno);
    return false;
  }
  linesWritten_ = true;
  return true;
}

bool Journal::WriteFiles(const std::vector<uint8_t>& bytes) {
  if (!Prepare()) return false;
  const std::string path = DrawingPath();
  if (os::WriteJournalFile(path, bytes) == os::WriteFailure::kNone) return true;
  Trouble(path, errno);
  return false;
}

void Journal::Trouble(const std::string& path, int error) {
  if (told_) return;
  told_ = true;
  const std::string line = "quardovin: the drawing cannot be kept while you draw: " + path + ": " +
                           std::strerror(error) + "\n";
  if (setup_.tell) {
    setup_.tell(line);
  } else {
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
  }
  constexpr std::string_view kProgram = "quardovin: ";
  {
    std::lock_guard lock(mutex_);
    notice_ = line.substr(kProgram.size(), line.size() - kProgram.size() - 1);
  }
  if (setup_.noticed) setup_.noticed();
}

void Journal::WaitForWrites(std::unique_lock<std::mutex>& lock) {
  now_ = true;
  StartWriter();
  wake_.notify_one();
  done_.wait(lock, [this] { return !pending_ && !writing_ && !prepare_; });
}

bool Journal::Hold(std::span<const uint8_t> bytes, std::string& path) {
  if (setup_.folder.empty()) return false;
  // Its files are looked at too: what went meanwhile (removed by hand) is written again.
  const bool inPlace = os::LookAtName(DrawingPath()).kind == os::Kind::kFile &&
                       os::LookAtName(LinesPath()).kind == os::Kind::kFile;
  std::unique_lock lock(mutex_);
  const std::vector<uint8_t> drawing(bytes.begin(), bytes.end());
  if (onDisk_ != drawing || pending_ || !inPlace) {
    pending_ = drawing;
    WaitForWrites(lock);
  }
  if (onDisk_ != drawing) return false;
  keep_ = true;
  path = Joined(setup_.folder, stem_ + std::string(os::kJournalDrawing));
  return true;
}

std::string Journal::End(bool drawingSafe) {
  {
    std::unique_lock lock(mutex_);
    if (!drawingSafe && !pending_ && unwritten_) pending_ = std::move(unwritten_);
    if (!drawingSafe && pending_) WaitForWrites(lock);
    quit_ = true;
    now_ = false;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
  // The writer has stopped: what follows is this thread's alone.
  if (!taken_) return {};
  if ((drawingSafe && !keep_) || onDisk_.empty()) {
    // The drawing first, the lock file last: a lone lines file is plainly ours and holds nothing
    // to keep, and whatever is left is told dead by its lock.
    if (!onDisk_.empty()) os::Remove(DrawingPath());
    if (linesWritten_) os::Remove(LinesPath());
    if (lock_ != os::kNoFile && os::StillLocked(lock_, PathOf(os::kJournalLock)))
      os::Remove(PathOf(os::kJournalLock));
    ReleaseLock();
    taken_ = false;
    return {};
  }
  // Kept for the next start: the lock goes with this run, its file stays beside the journal.
  ReleaseLock();
  return DrawingPath();
}

std::string EndJournal(Journal& journal, int code) {
  // A rescue file in memory, or in a folder the system may empty, is no reason to let it go.
  const bool safe = code == 0 || (!RescuedFile().empty() && RescueLasts());
  const std::string kept = journal.End(safe);
  if (kept.empty() || !RescueNote().empty()) return {};
  const std::string line = "quardovin: the drawing is kept in " + kept +
                           ", which the next start makes a rescue file of\n";
  std::fflush(stdout);  // after the report
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  return line;
}

namespace {

// What a line says of a journal's file that was not read.
std::string Problem(os::SmallFile found, size_t limit, int error) {
  return found == os::SmallFile::kMissing ? "it is missing"
                                          : os::SmallFileTrouble(found, limit, error);
}

}  // namespace

std::vector<std::string> RescueLeftJournals(const std::string& folder) {
  std::vector<std::string> told;
  for (os::LeftJournal& left : os::LeftJournals(folder)) {
    const std::string drawingPath = Joined(folder, left.Stem() + std::string(os::kJournalDrawing));
    const std::string linesPath = Joined(folder, left.Stem() + std::string(os::kJournalLines));
    std::vector<uint8_t> text, drawing;
    const os::SmallFile linesFound =
        os::ReadSmallFile(linesPath, kLinesLimit, text, os::kJournalFileRules);
    const int linesError = errno;
    const os::SmallFile drawingFound =
        os::ReadSmallFile(drawingPath, kCarSize, drawing, os::kJournalFileRules);
    const int drawingError = errno;
    const std::optional<os::JournalLines> lines =
        linesFound == os::SmallFile::kRead
            ? os::ParseJournalLines({reinterpret_cast<const char*>(text.data()), text.size()})
            : std::nullopt;
    if (drawingFound == os::SmallFile::kMissing) {
      // Killed before its first drawing was written: plainly ours, and nothing in it.
      if (lines && os::Remove(linesPath) == 0) left.Done();
      if (!lines && linesFound == os::SmallFile::kMissing) left.Done();  // its lock file alone
      if (lines || linesFound == os::SmallFile::kMissing) continue;
    }
    std::string problem;
    if (linesFound != os::SmallFile::kRead)
      problem = "its lines: " + Problem(linesFound, kLinesLimit, linesError);
    else if (!lines)
      problem = "its lines are not a journal's";
    else if (drawingFound != os::SmallFile::kRead)
      problem = Problem(drawingFound, kCarSize, drawingError);
    else if (drawing.size() != kCarSize)
      problem = std::to_string(drawing.size()) + " bytes, not " + std::to_string(kCarSize);
    else if (std::any_of(drawing.begin(), drawing.end(), [](uint8_t b) { return b > 15; }))
      problem = "bytes that are no colour";
    if (!problem.empty()) {
      told.push_back("quardovin: a damaged journal is left alone: " +
                     (drawingFound == os::SmallFile::kMissing ? linesPath : drawingPath) + " (" +
                     problem + ")\n");
      continue;
    }
    const std::time_t written = static_cast<std::time_t>(os::LookAtName(drawingPath).modified);
    const os::Rescued rescue =
        os::KeepInFirstPlace(os::RescuePlaces(), lines->car, drawing, written);
    if (rescue.path.empty()) {
      told.push_back("quardovin: a drawing of " + lines->car + " that was not saved stays in " +
                     drawingPath + ": keeping it elsewhere failed (" +
                     os::MissedPlaces(rescue.missed) + ")\n");
      continue;
    }
    std::string line =
        "quardovin: a drawing of " + lines->car + " that was not saved is kept in " + rescue.path;
    if (const std::string_view where = os::PlaceNote(rescue.kind); !where.empty())
      line.append(", ").append(where);
    if (!rescue.missed.empty()) line += " (not in " + os::MissedPlaces(rescue.missed) + ")";
    if (!os::OutlivesRestart(rescue.kind)) {
      // The only copy that outlives a reboot or a log-out stays; a later start tries again.
      told.push_back(line + "; its journal " + drawingPath +
                     " stays until a rescue folder can take it\n");
      continue;
    }
    // The rescue file is on the disk (its folder flushed): the journal goes, its drawing first,
    // since a lone lines file is plainly ours and goes at the next start.
    if (os::Remove(drawingPath) == 0 && os::Remove(linesPath) == 0) left.Done();
    told.push_back(line + "\n");
  }
  return told;
}

std::optional<std::string> StartNoticeText(const std::vector<std::string>& lines) {
  constexpr std::string_view kProgram = "quardovin: ";
  std::string text;
  for (std::string_view line : lines) {
    if (line.starts_with(kProgram)) line.remove_prefix(kProgram.size());
    while (line.ends_with('\n')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (!text.empty()) text += "\n\n";
    std::string sentence(line);
    sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    text += sentence + ".";
  }
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace pc
