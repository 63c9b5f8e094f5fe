// The journal's names, lines and writes, and the careful read of what a start finds.
#include "os/journal_files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "os/file_calls.h"
#include "os/file_info.h"
#include "os/process.h"
#include "os/system_paths.h"

namespace os {
namespace {

constexpr std::string_view kStemPrefix = "drawing-";
constexpr std::string_view kFirstLine = "quardovin journal";

bool AbsolutePath(const char* path) {
  return path != nullptr && path[0] == '/';
}

std::string Trimmed(std::string path) {
  while (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

// Digits, read as a positive number; false for anything else.
bool Number(std::string_view digits, long& value) {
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

std::string JournalStem(std::string_view machine, long pid) {
  std::string stem(kStemPrefix);
  return stem.append(machine).append("-").append(std::to_string(pid));
}

JournalOwner JournalOwnerOf(std::string_view name) {
  if (!name.starts_with(kStemPrefix)) return {};
  name.remove_prefix(kStemPrefix.size());
  std::string_view extension;
  for (const std::string_view known : {kJournalDrawing, kJournalLines})
    if (name.ends_with(known)) extension = known;
  if (extension.empty()) return {};
  name.remove_suffix(extension.size());
  const auto dash = name.rfind('-');
  long pid = 0;
  if (dash == std::string_view::npos || dash == 0 || !Number(name.substr(dash + 1), pid) ||
      pid > MaxProcessId())
    return {};
  const std::string_view machine = name.substr(0, dash);
  if (MachineTagOf(machine) != machine) return {};
  return {std::string(machine), pid, extension};
}

std::string FormatJournalLines(const JournalLines& lines) {
  std::string text(kFirstLine);
  text.append("\ncar ").append(lines.car);
  text.append("\nfolder ").append(lines.folder);
  text.append("\nstarted ").append(std::to_string(static_cast<long long>(lines.started)));
  std::tm local;
  char stamp[40];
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
  if (!car || !started) return {};
  return lines;
}

WriteFailure WriteJournalFile(const std::string& path, std::span<const uint8_t> bytes) {
  const WriteFailure failure = WriteWhole(path, bytes);
  if (failure != WriteFailure::kNone) return failure;
  int result;
  do result = FlushFolder(FolderOf(path));
  while (result != 0 && errno == EINTR);
  return result == 0 ? WriteFailure::kNone : WriteFailure::kCommit;
}

std::string_view JournalFileProblem(SmallFile found) {
  switch (found) {
    case SmallFile::kRead:
      return "";
    case SmallFile::kMissing:
      return "it is missing";
    case SmallFile::kNotAFile:
      return "not a plain file";
    case SmallFile::kNotOurs:
      return "another user's file";
    case SmallFile::kTooLarge:
      return "too large";
    case SmallFile::kFailed:
      return "it cannot be read";
  }
  return "";
}

std::vector<std::string> LeftJournals(const std::string& folder) {
  std::vector<std::string> names, stems;
  if (folder.empty() || !ListFolder(folder, names)) return stems;
  const std::string here = MachineTag();
  for (const std::string& name : names) {
    const JournalOwner owner = JournalOwnerOf(name);
    // This process's own number is an earlier process's: this one has written nothing yet.
    if (owner.pid == 0 || owner.machine != here ||
        (owner.pid != ProcessId() && ProcessRuns(owner.pid)))
      continue;
    stems.push_back(name.substr(0, name.size() - owner.extension.size()));
  }
  std::sort(stems.begin(), stems.end());
  stems.erase(std::unique(stems.begin(), stems.end()), stems.end());
  return stems;
}

}  // namespace os
