// The journal's names, lines and writes, and the careful read of what a start finds.
#include "os/journal_files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <map>
#include <utility>

#include "os/file_calls.h"
#include "os/file_info.h"
#include "os/local_time.h"
#include "os/process.h"
#include "os/process_lock.h"

namespace os {
namespace {

// Names, formats, writes and finds journal files. JournalStem builds the name that JournalOwnerOf
// takes apart again, so both rest on this prefix, while FormatJournalLines and ParseJournalLines
// must agree on the first line and the keys. WriteJournalFile puts a file in place and then
// flushes its folder. LeftJournals lists a folder, passes each name through JournalOwnerOf and
// keeps the stems of this machine's earlier processes.
constexpr std::string_view kStemPrefix = "drawing-";
constexpr std::string_view kFirstLine = "quardovin journal";

bool AbsolutePath(const char* path) {
  return path != nullptr && path[0] == '/';
}

// A path of "/" becomes empty, so the suffix JournalFolder appends still gives "/quardovin" with a
// single slash.
std::string Trimmed(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

// Digits, read as a positive number; false for anything else.
bool Number(std::string_view digits, long& value) {
  // Refusing a leading zero leaves each pid one spelling, the one std::to_string writes: "42"
  // passes, "042" and "0" do not.
  if (digits.empty() || digits.front() == '0') return false;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size() && value > 0;
}

bool CarName(std::string_view name) {
  return !name.empty() && name.size() <= 8 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

}  // namespace

std::string JournalFolder(const char* stateHome, const char* home) {
  if (AbsolutePath(stateHome)) return Trimmed(stateHome) + "/quardovin";
  if (AbsolutePath(home)) return Trimmed(home) + "/.local/state/quardovin";
  return {};
}

std::string InstanceStem(std::string_view stem, int instance) {
  std::string name(stem);
  if (instance >= 2) name.append(".").append(std::to_string(instance));
  return name;
}

std::string JournalStem(std::string_view machine, long pid, int instance) {
  std::string stem(kStemPrefix);
  return InstanceStem(stem.append(machine).append("-").append(std::to_string(pid)), instance);
}

JournalOwner JournalOwnerOf(std::string_view name) {
  if (!name.starts_with(kStemPrefix)) return {};
  name.remove_prefix(kStemPrefix.size());
  std::string_view extension;
  for (const std::string_view known : {kJournalDrawing, kJournalLines, kJournalLock})
    if (name.ends_with(known)) extension = known;
  if (extension.empty()) return {};
  name.remove_suffix(extension.size());
  const auto dash = name.rfind('-');
  if (dash == std::string_view::npos || dash == 0) return {};
  std::string_view number = name.substr(dash + 1);
  long pid = 0, instance = 1;
  if (const auto dot = number.find('.'); dot != std::string_view::npos) {
    if (!Number(number.substr(dot + 1), instance) || instance < 2 || instance > 1000) return {};
    number = number.substr(0, dot);
  }
  if (!Number(number, pid) || pid > MaxProcessId()) return {};
  const std::string_view machine = name.substr(0, dash);
  if (MachineTagOf(machine) != machine) return {};
  return {std::string(machine), pid, static_cast<int>(instance), extension};
}

std::string FormatJournalLines(const JournalLines& lines) {
  std::string text(kFirstLine);
  text.append("\ncar ").append(lines.car);
  text.append("\nfolder ").append(lines.folder);
  text.append("\nstarted ").append(std::to_string(static_cast<long long>(lines.started)));
  std::tm local;
  char stamp[40];
  // When the local time cannot be told the line is left out. Nothing is lost, since the parser
  // skips lines that start with '#' and reads the seconds instead.
  if (LocalTime(lines.started, local) &&
      std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local) != 0)
    text.append("\n# started ").append(stamp).append(" local time");
  return text.append("\n");
}

std::optional<JournalLines> ParseJournalLines(std::string_view text) {
  if (!text.starts_with(kFirstLine) || text.substr(kFirstLine.size(), 1) != "\n") return {};
  text.remove_prefix(kFirstLine.size() + 1);
  JournalLines lines;
  bool car = false, started = false;
  while (!text.empty()) {
    const auto end = text.find('\n');
    if (end == std::string_view::npos) return {};  // cut short: every line ends
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line.empty() || line.starts_with('#')) continue;
    const auto space = line.find(' ');
    const std::string_view key = line.substr(0, space);
    // Only the first space parts key from value, so a folder such as "/my cars" keeps its own
    // spaces.
    const std::string_view value =
        space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    if (key == "car") {
      if (!CarName(value)) return {};
      lines.car = value;
      car = true;
    } else if (key == "folder") {
      lines.folder = value;
    } else if (key == "started") {
      long long seconds = 0;
      const auto [at, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
      if (error != std::errc() || at != value.data() + value.size()) return {};
      lines.started = static_cast<std::time_t>(seconds);
      started = true;
    }
  }
  // The folder may be absent and is then empty. Unknown keys are passed over, and a repeated key's
  // last value stands.
  if (!car || !started) return {};
  return lines;
}

WriteFailure WriteJournalFile(const std::string& path, std::span<const uint8_t> bytes) {
  return WriteWhole(path, bytes);
}

bool StillLocked(Fd lock, const std::string& path) {
  const FileInfo held = LookAtOpen(lock);
  const FileInfo named = LookAtName(path);
  return held.Exists() && named.kind == Kind::kFile && held.device == named.device &&
         held.node == named.node;
}

bool TakeJournal(const std::string& folder, std::string_view stem, std::string& taken, Fd& lock) {
  // As many as the rescue's names: more live instances of one number than that are not met.
  constexpr int kInstances = 1000;
  lock = kNoFile;
  for (int instance = 1; instance <= kInstances; ++instance) {
    taken = InstanceStem(stem, instance);
    const std::string base = folder + "/" + taken;
    const bool left = LookAtName(base + std::string(kJournalDrawing)).Exists() ||
                      LookAtName(base + std::string(kJournalLines)).Exists();
    const std::string lockPath = base + std::string(kJournalLock);
    Fd fd;
    switch (LockFile(lockPath, true, fd)) {
      case Locked::kHeld:
        continue;  // a live instance's
      case Locked::kFailed:
        if (errno == ENOENT || errno == ENOTDIR) return false;  // no folder to keep it in
        if (left) continue;
        // No lock here (a file system without them): kept all the same.
        return true;
      case Locked::kTaken:
        break;
    }
    // A journal an earlier run left, which a start could not yet keep elsewhere, or a lock file a
    // start took away meanwhile: not this run's.
    if (left || !StillLocked(fd, lockPath)) {
      Unlock(fd);
      continue;
    }
    lock = fd;
    return true;
  }
  errno = EEXIST;
  return false;
}

LeftJournal::LeftJournal(std::string stem, std::string lockPath, Fd lock)
    : stem_(std::move(stem)), lockPath_(std::move(lockPath)), lock_(lock) {}

LeftJournal::LeftJournal(LeftJournal&& other) noexcept
    : stem_(std::move(other.stem_)),
      lockPath_(std::move(other.lockPath_)),
      lock_(std::exchange(other.lock_, kNoFile)) {}

LeftJournal& LeftJournal::operator=(LeftJournal&& other) noexcept {
  if (this != &other) {
    Unlock(lock_);
    stem_ = std::move(other.stem_);
    lockPath_ = std::move(other.lockPath_);
    lock_ = std::exchange(other.lock_, kNoFile);
  }
  return *this;
}

LeftJournal::~LeftJournal() {
  Unlock(lock_);
}

void LeftJournal::Done() {
  // Removed while held: a start that opened it meanwhile finds it held, then gone.
  if (lock_ != kNoFile) Remove(lockPath_);
  Unlock(std::exchange(lock_, kNoFile));
}

std::vector<LeftJournal> LeftJournals(const std::string& folder) {
  std::vector<std::string> names;
  std::vector<LeftJournal> left;
  if (folder.empty() || !ListFolder(folder, names)) return left;
  const std::string here = MachineTag();
  std::map<std::string, std::pair<JournalOwner, bool>> stems;  // and whether it has a lock file
  for (const std::string& name : names) {
    const JournalOwner owner = JournalOwnerOf(name);
    if (owner.pid == 0 || owner.machine != here) continue;
    auto& [found, locked] = stems[name.substr(0, name.size() - owner.extension.size())];
    found = owner;
    locked = locked || owner.extension == kJournalLock;
  }
  for (const auto& [stem, found] : stems) {
    const auto& [owner, hasLock] = found;
    // This process's own number is an earlier process's: this one has taken no journal yet.
    const bool numberRuns = owner.pid != ProcessId() && ProcessRuns(owner.pid);
    const std::string lockPath = folder + "/" + stem + std::string(kJournalLock);
    // A journal without a lock file is locked all the same, so that two starts never take it
    // both; its number then tells whether its process runs.
    Fd lock;
    const Locked taken = LockFile(lockPath, !hasLock, lock);
    if (taken == Locked::kHeld) continue;  // its process runs, or another start holds it
    if (taken == Locked::kFailed) {
      if (errno == ENOENT) continue;  // gone meanwhile: another start rescued it
      if (!numberRuns) left.emplace_back(stem, lockPath, kNoFile);
      continue;
    }
    if (!StillLocked(lock, lockPath)) {  // a start that rescued it took it away meanwhile
      Unlock(lock);
      continue;
    }
    if (!hasLock && numberRuns) {
      Remove(lockPath);
      Unlock(lock);
      continue;
    }
    left.emplace_back(stem, lockPath, lock);
  }
  return left;
}

}  // namespace os
