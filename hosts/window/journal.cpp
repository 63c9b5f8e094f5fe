// The journal's looks on the program's thread, its writes on a thread of its own, and the start's
// rescue of what an earlier run left.
#include "hosts/window/journal.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "os/atomic_file.h"
#include "os/file_calls.h"
#include "os/file_info.h"
#include "os/journal_files.h"
#include "os/process.h"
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

Journal::Journal(JournalSetup setup) : setup_(std::move(setup)) {}

Journal::~Journal() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    now_ = false;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
}

std::string Journal::DrawingPath() const {
  return Joined(setup_.folder, setup_.stem + std::string(os::kJournalDrawing));
}

std::string Journal::LinesPath() const {
  return Joined(setup_.folder, setup_.stem + std::string(os::kJournalLines));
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
    // The editor has just opened: what it shows is the car as it was, nothing to lose yet.
    looking_ = reader;
    seen_ = std::move(bytes);
    std::lock_guard lock(mutex_);
    car_ = drawing.name;
    started_ = std::time(nullptr);
    return;
  }
  if (bytes == seen_) return;  // drawn, but not in the pictures (the colour in hand)
  seen_ = bytes;
  Hand(std::move(bytes));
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
    wake_.wait(lock, [this] { return quit_ || now_ || pending_.has_value(); });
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

bool Journal::WriteFiles(const std::vector<uint8_t>& bytes) {
  // The lines go first: a drawing file is never without them, so a lone one is not ours.
  if (!linesWritten_) {
    os::JournalLines lines;
    {
      std::lock_guard lock(mutex_);
      lines.car = car_;
      lines.started = started_;
    }
    if (lines.car.empty()) return false;  // never looked at a drawing: nothing to name
    lines.folder = setup_.carFolder;
    const std::string text = os::FormatJournalLines(lines);
    if (!os::MakePrivateFolders(setup_.folder) ||
        os::WriteJournalFile(LinesPath(), {reinterpret_cast<const uint8_t*>(text.data()),
                                           text.size()}) != os::WriteFailure::kNone)
      return false;
    linesWritten_ = true;
  }
  return os::WriteJournalFile(DrawingPath(), bytes) == os::WriteFailure::kNone;
}

void Journal::WaitForWrites(std::unique_lock<std::mutex>& lock) {
  now_ = true;
  StartWriter();
  wake_.notify_one();
  done_.wait(lock, [this] { return !pending_ && !writing_; });
}

bool Journal::Hold(std::span<const uint8_t> bytes, std::string& path) {
  if (setup_.folder.empty()) return false;
  std::unique_lock lock(mutex_);
  const std::vector<uint8_t> drawing(bytes.begin(), bytes.end());
  if (onDisk_ != drawing || pending_) {
    pending_ = drawing;
    WaitForWrites(lock);
  }
  if (onDisk_ != drawing) return false;
  keep_ = true;
  path = DrawingPath();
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
  if (!linesWritten_) return {};
  if (drawingSafe && !keep_) {
    // The drawing first: a lone lines file is plainly ours and holds nothing to keep.
    if (!onDisk_.empty()) os::Remove(DrawingPath());
    os::Remove(LinesPath());
    return {};
  }
  return onDisk_.empty() ? std::string() : DrawingPath();
}

std::string EndJournal(Journal& journal, int code) {
  const bool safe = code == 0 || !RescuedFile().empty();
  const std::string kept = journal.End(safe);
  if (kept.empty() || !RescueNote().empty()) return {};
  const std::string line = "quardovin: the drawing is kept in " + kept +
                           ", which the next start makes a rescue file of\n";
  std::fflush(stdout);  // after the report
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  return line;
}

std::vector<std::string> RescueLeftJournals(const std::string& folder) {
  std::vector<std::string> told;
  for (const std::string& stem : os::LeftJournals(folder)) {
    const std::string drawingPath = Joined(folder, stem + std::string(os::kJournalDrawing));
    const std::string linesPath = Joined(folder, stem + std::string(os::kJournalLines));
    std::vector<uint8_t> text, drawing;
    const os::SmallFile linesFound =
        os::ReadSmallFile(linesPath, kLinesLimit, text, os::kJournalFileRules);
    const os::SmallFile drawingFound =
        os::ReadSmallFile(drawingPath, kCarSize, drawing, os::kJournalFileRules);
    const std::optional<os::JournalLines> lines =
        linesFound == os::SmallFile::kRead
            ? os::ParseJournalLines({reinterpret_cast<const char*>(text.data()), text.size()})
            : std::nullopt;
    if (drawingFound == os::SmallFile::kMissing) {
      // Killed before its first drawing was written: plainly ours, and nothing in it.
      if (lines) os::Remove(linesPath);
      if (lines || linesFound == os::SmallFile::kMissing) continue;
    }
    std::string problem;
    if (linesFound != os::SmallFile::kRead)
      problem = "its lines: " + std::string(os::JournalFileProblem(linesFound));
    else if (!lines)
      problem = "its lines are not a journal's";
    else if (drawingFound != os::SmallFile::kRead)
      problem = os::JournalFileProblem(drawingFound);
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
    // Its drawing first: a lone lines file is plainly ours, and goes at the next start.
    os::Remove(drawingPath);
    os::Remove(linesPath);
    std::string line =
        "quardovin: a drawing of " + lines->car + " that was not saved is kept in " + rescue.path;
    if (const std::string_view where = os::PlaceNote(rescue.kind); !where.empty())
      line.append(", ").append(where);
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
