// The DOS file services' side on the operating system: DOS paths matched onto the system's names,
// the names a search reports, the system's errors as DOS error numbers, and the files put in place.
#include "pc/dos_system.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include "os/file_calls.h"
#include "os/file_info.h"
#include "pc/start_values.h"

namespace pc {

namespace {

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = Upper(c);
  return upper;
}

bool FoldEqual(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Upper(x) == Upper(y); });
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsDosChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

std::string JoinPath(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

// Every name in a system folder but "." and ".."; false (errno set) when it cannot be read.
bool ListFolder(const std::string& folder, std::vector<std::string>& names) {
  return os::ListFolder(folder.empty() ? "." : folder, names);
}

// The system name in `folder` that a DOS path component names: the first in byte order of those
// equal to it without regard to case, or the component itself.
std::string MatchComponent(const std::string& folder, std::string_view component) {
  if (component == "." || component == "..") return std::string(component);
  std::vector<std::string> names;
  if (!ListFolder(folder, names)) return std::string(component);
  const std::string* best = nullptr;
  for (const auto& name : names)
    if (FoldEqual(name, component) && (best == nullptr || name < *best)) best = &name;
  return best != nullptr ? *best : std::string(component);
}

// One part of a name or pattern in the 8 + 3 form DOS compares: padded with spaces, * filling
// the rest of its part with ?. False when the part is too long to be a DOS name part.
bool ExpandPart(std::string_view part, size_t width, std::string& out) {
  out.clear();
  for (char c : part) {
    if (c == '*') {
      out.append(width - out.size(), '?');
      return true;
    }
    if (out.size() == width) return false;
    out += Upper(c);
  }
  out.append(width - out.size(), ' ');
  return true;
}

bool Expand(std::string_view name, std::string& expanded) {
  const auto dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  std::string basePart, extPart;
  if (!ExpandPart(base, 8, basePart) || !ExpandPart(ext, 3, extPart)) return false;
  expanded = basePart + extPart;
  return true;
}

bool HasWildcards(std::string_view pattern) {
  return pattern.find_first_of("*?") != std::string_view::npos;
}

int32_t ClampSize(int64_t size) {
  return static_cast<int32_t>(std::min<int64_t>(size, std::numeric_limits<int32_t>::max()));
}

// The system path of the last file Close put in place, for a host to tell where it went.
std::string lastCommitted;
// The files Close has put in place.
uint64_t committedFiles = 0;
PC_START_VALUES(lastCommitted, committedFiles);

}  // namespace

const std::string& LastCommittedFile() {
  return lastCommitted;
}

uint64_t CommittedFiles() {
  return committedFiles;
}

void NoteCommitted(const std::string& systemPath) {
  lastCommitted = systemPath;
  ++committedFiles;
}

std::string_view UpToNul(std::string_view path) {
  return path.substr(0, path.find('\0'));
}

int16_t FillSearch(std::string_view path, bool folders, SearchFill& fill) {
  path = UpToNul(path);
  const auto cut = path.find_last_of("\\/");
  const std::string_view pattern = cut == std::string_view::npos ? path : path.substr(cut + 1);
  std::string folder;
  if (cut == 0)
    folder = "/";
  else if (cut != std::string_view::npos)
    folder = SystemPath(path.substr(0, cut));
  std::vector<std::string> names;
  if (!ListFolder(folder, names))
    return static_cast<int16_t>(errno == ENOENT ? 3 : DosErrorCode(errno, IoStep::kOpen));
  // What DOS would see: 8.3 names only, in capitals, each once (the first system name wins).
  std::vector<std::pair<std::string, std::string>> seen;  // DOS name, system name
  for (const auto& name : names)
    if (IsDosName(name)) seen.emplace_back(UpperCase(name), name);
  std::sort(seen.begin(), seen.end());
  seen.erase(std::unique(seen.begin(), seen.end(),
                         [](const auto& a, const auto& b) { return a.first == b.first; }),
             seen.end());
  for (const auto& [dosName, systemName] : seen) {
    if (!MatchesPattern(dosName, pattern)) continue;
    const os::FileInfo info = os::Look(JoinPath(folder, systemName));
    if (!info.Exists()) continue;  // a dangling link
    if (info.kind == os::Kind::kFile)
      fill.entries.push_back({dosName, false, ClampSize(info.size)});
    else if (info.kind == os::Kind::kFolder && folders)
      fill.entries.push_back({dosName, true, 0});
  }
  if (fill.entries.empty()) return HasWildcards(pattern) ? 18 : 2;
  return 0;
}

std::string SystemPath(std::string_view dosPath) {
  dosPath = UpToNul(dosPath);
  std::string path;
  if (!dosPath.empty() && IsSeparator(dosPath.front())) path = "/";
  size_t start = 0;
  while (start < dosPath.size()) {
    size_t end = start;
    while (end < dosPath.size() && !IsSeparator(dosPath[end])) ++end;
    if (end > start)
      path = JoinPath(path, MatchComponent(path, dosPath.substr(start, end - start)));
    start = end + 1;
  }
  return path.empty() ? std::string(".") : path;
}

bool IsDosName(std::string_view name) {
  const auto dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  return std::all_of(base.begin(), base.end(), IsDosChar) &&
         std::all_of(ext.begin(), ext.end(), IsDosChar);
}

bool MatchesPattern(std::string_view dosName, std::string_view pattern) {
  std::string name, mask;
  if (!Expand(dosName, name) || !Expand(pattern, mask)) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (mask[i] != '?' && mask[i] != name[i]) return false;
  return true;
}

int DosErrorCode(int error, IoStep step) {
  switch (error) {
    case ENOENT:
      return step == IoStep::kOpen ? 2 : 3;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENXIO:
    case EEXIST:
      return 5;
    case ENOSPC:
#ifdef EDQUOT  // not on Windows, which tells a full quota as a full disk
    case EDQUOT:
#endif
      return 101;
    case EROFS:
      return 150;
    case EIO:
      return step == IoStep::kWrite ? 160 : step == IoStep::kRead ? 161 : 162;
    default:
      return 162;
  }
}

}  // namespace pc
