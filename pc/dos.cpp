// The DOS file services over the operating system's file calls: path mapping, directory search,
// folders and record files.
#include "pc/dos.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "os/atomic_file.h"
#include "os/file_calls.h"
#include "os/file_info.h"
#include "pc/dos_host.h"
#include "pc/file_step.h"
#include "pc/folder_checks.h"
#include "pc/runtime.h"
#include "pc/start_values.h"

int16_t DosError = 0;
uint8_t FileMode = 2;
PC_START_VALUES(DosError, FileMode);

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

// DOS ends a path at its first NUL; the host must never see the rest.
std::string_view UpToNul(std::string_view path) {
  return path.substr(0, path.find('\0'));
}

std::string JoinHost(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  if (folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

// The folder part of a host path; empty for a name in the current directory.
std::string FolderOf(const std::string& hostPath) {
  const auto slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : hostPath.substr(0, slash);
}

bool IsFolder(const std::string& hostPath) {
  return os::IsFolder(hostPath);
}

// Every name in a host folder but "." and ".."; false (errno set) when it cannot be read.
bool ListFolder(const std::string& folder, std::vector<std::string>& names) {
  return os::ListFolder(folder.empty() ? "." : folder, names);
}

// The host name in `folder` that a DOS path component names: the first in byte order of those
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

// A file made by Rewrite and not yet put in place: the hidden file it is written to, whose
// target Close puts it at.
struct Uncommitted {
  FileRec* file;
  os::HiddenFile hidden;
};

// The files made by Rewrite and not yet put in place; discarded at every program end.
std::vector<Uncommitted>& UncommittedFiles() {
  static auto* files = new std::vector<Uncommitted>;  // never destroyed: files may outlive it
  return *files;
}

// The uncommitted entry of a file; null for a file Reset opened.
Uncommitted* UncommittedOf(const FileRec* file) {
  for (Uncommitted& entry : UncommittedFiles())
    if (entry.file == file) return &entry;
  return nullptr;
}

void DiscardUncommitted();

// The files Reset opened and not yet closed, for CloseProgramFiles.
std::vector<FileRec*>& OpenedFiles() {
  static auto* files = new std::vector<FileRec*>;  // never destroyed: files may outlive it
  return *files;
}

// The host path of the last file Close put in place, for a host to tell where it went.
std::string lastCommitted;
// The files Close has put in place.
uint64_t committedFiles = 0;
PC_START_VALUES(lastCommitted, committedFiles);
// The files Rewrite made, as they are at load: none.
[[maybe_unused]] const bool pcStartValuesOfFiles =
    KeepStartValuesOf(__FILE__, "files", UncommittedFiles());

}  // namespace

const std::string& LastCommittedFile() {
  return lastCommitted;
}
uint64_t CommittedFiles() {
  return committedFiles;
}

// The file operations, with access to the file's fields.
struct FileAccess {
  static void Assign(FileRec& file, std::string_view name) { file.name_ = UpToNul(name); }

  static void Reset(FileRec& file, std::source_location where) {
    BeginFileStep(FileStep::kOpen, file.name_);
    if (file.name_.empty()) RunError(102, where);
    Release(file);
    const std::string path = HostPath(file.name_);
    const os::Access access = FileMode == 0   ? os::Access::kRead
                              : FileMode == 1 ? os::Access::kWrite
                                              : os::Access::kReadWrite;
    const int fd = os::Open(path, access);
    if (fd < 0) {
      const int error = errno;
      RunError(
          error == ENOENT && !IsFolder(FolderOf(path)) ? 3 : DosErrorCode(error, IoStep::kOpen),
          where);
    }
    if (os::LookAtOpen(fd).kind != os::Kind::kFile) {
      os::Close(fd);
      RunError(5, where);
    }
    file.handle_ = fd;
    OpenedFiles().push_back(&file);
    file.state_ = access == os::Access::kRead    ? FileState::kInput
                  : access == os::Access::kWrite ? FileState::kOutput
                                                 : FileState::kInOut;
  }

  static void Rewrite(FileRec& file, std::source_location where) {
    BeginFileStep(FileStep::kCreate, file.name_);
    if (file.name_.empty()) RunError(102, where);
    Release(file);
    const std::string target = HostPath(file.name_);
    // A folder, or a name the system keeps for a device (Windows' CON, NUL...), takes no file.
    if (os::LookAtName(target).kind == os::Kind::kFolder || os::IsDeviceName(target))
      RunError(5, where);
    os::HiddenFile hidden;
    if (!os::CreateBeside(target, "tmp", hidden))
      RunError(DosErrorCode(errno, IoStep::kCreate), where);
    file.handle_ = hidden.fd;
    file.state_ = FileState::kOutput;
    UncommittedFiles().push_back({&file, std::move(hidden)});
    AddExitProc(DiscardUncommitted);
  }

  static void Read(FileRec& file, void* record, std::source_location where) {
    BeginFileStep(FileStep::kRead, file.name_);
    if (file.state_ == FileState::kClosed) RunError(103, where);
    if (file.state_ == FileState::kOutput) RunError(5, where);
    std::vector<unsigned char> buffer(file.recordSize_);
    size_t done = 0;
    while (done < buffer.size()) {
      const long n = os::Read(file.handle_, buffer.data() + done, buffer.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) RunError(DosErrorCode(errno, IoStep::kRead), where);
      if (n == 0) RunError(100, where);  // the file ends inside the record
      done += static_cast<size_t>(n);
    }
    std::memcpy(record, buffer.data(), buffer.size());
  }

  static void Write(FileRec& file, const void* record, std::source_location where) {
    BeginFileStep(FileStep::kWrite, file.name_);
    if (file.state_ == FileState::kClosed) RunError(103, where);
    if (file.state_ == FileState::kInput) RunError(5, where);
    // A write that stores nothing is a full disk, 101, as ENOSPC is.
    if (!os::WriteAll(file.handle_, {static_cast<const uint8_t*>(record), file.recordSize_}))
      Fail(file, DosErrorCode(errno, IoStep::kWrite), where);
  }

  static void Close(FileRec& file, std::source_location where) {
    BeginFileStep(FileStep::kClose, file.name_);
    if (file.state_ == FileState::kClosed) RunError(103, where);
    const int fd = file.handle_;
    const Uncommitted* rewritten = UncommittedOf(&file);
    if (rewritten == nullptr) {
      file.handle_ = -1;
      file.state_ = FileState::kClosed;
      Forget(file);
      if (os::Close(fd) != 0 && errno != EINTR)
        RunError(DosErrorCode(errno, IoStep::kClose), where);
      return;
    }
    os::HiddenFile hidden = std::move(rewritten->hidden);
    file.handle_ = -1;
    file.state_ = FileState::kClosed;
    Forget(file);
    const os::CommitFailure failed = os::Commit(hidden);
    if (failed == os::CommitFailure::kNone) {
      lastCommitted = hidden.target;
      ++committedFiles;
      return;
    }
    // A failed flush is a failed write: what was written did not reach the disk.
    RunError(
        DosErrorCode(errno, failed == os::CommitFailure::kFlush ? IoStep::kWrite : IoStep::kClose),
        where);
  }

  // Throws away what a file holds open: its descriptor and an uncommitted hidden file.
  static void Discard(FileRec& file) {
    if (Uncommitted* rewritten = UncommittedOf(&file); rewritten != nullptr)
      os::Abandon(rewritten->hidden);
    else if (file.handle_ >= 0)
      os::Close(file.handle_);
    file.handle_ = -1;
    file.state_ = FileState::kClosed;
    Forget(file);
  }

  // A file opened again is first closed quietly.
  static void Release(FileRec& file) {
    if (file.state_ != FileState::kClosed) Discard(file);
  }

 private:
  [[noreturn]] static void Fail(FileRec& file, int code, std::source_location where) {
    Discard(file);
    RunError(code, where);
  }

  static void Forget(FileRec& file) {
    auto& files = UncommittedFiles();
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&](const Uncommitted& entry) { return entry.file == &file; }),
                files.end());
    auto& opened = OpenedFiles();
    opened.erase(std::remove(opened.begin(), opened.end(), &file), opened.end());
  }
};

void CloseProgramFiles() {
  auto& opened = OpenedFiles();
  while (!opened.empty()) FileAccess::Discard(*opened.back());
  auto& files = UncommittedFiles();
  while (!files.empty()) FileAccess::Discard(*files.back().file);
}

namespace {
void DiscardUncommitted() {
  auto& files = UncommittedFiles();
  while (!files.empty()) FileAccess::Discard(*files.back().file);
}
}  // namespace

FileRec::~FileRec() {
  FileAccess::Release(*this);
}

void ReadRecord(FileRec& file, void* record, std::source_location where) {
  FileAccess::Read(file, record, where);
}

void WriteRecord(FileRec& file, const void* record, std::source_location where) {
  FileAccess::Write(file, record, where);
}

std::string HostPath(std::string_view dosPath) {
  dosPath = UpToNul(dosPath);
  std::string host;
  if (!dosPath.empty() && IsSeparator(dosPath.front())) host = "/";
  size_t start = 0;
  while (start < dosPath.size()) {
    size_t end = start;
    while (end < dosPath.size() && !IsSeparator(dosPath[end])) ++end;
    if (end > start)
      host = JoinHost(host, MatchComponent(host, dosPath.substr(start, end - start)));
    start = end + 1;
  }
  return host.empty() ? std::string(".") : host;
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

void FindFirst(std::string_view path, uint8_t attr, SearchRec& search) {
  search.fill = std::make_shared<pc::SearchFill>();
  path = pc::UpToNul(path);
  const auto cut = path.find_last_of("\\/");
  const std::string_view pattern = cut == std::string_view::npos ? path : path.substr(cut + 1);
  std::string folder;
  if (cut == 0)
    folder = "/";
  else if (cut != std::string_view::npos)
    folder = pc::HostPath(path.substr(0, cut));
  std::vector<std::string> names;
  if (!pc::ListFolder(folder, names)) {
    DosError =
        static_cast<int16_t>(errno == ENOENT ? 3 : pc::DosErrorCode(errno, pc::IoStep::kOpen));
    return;
  }
  // What DOS would see: 8.3 names only, in capitals, each once (the first host name wins).
  std::vector<std::pair<std::string, std::string>> seen;  // DOS name, host name
  for (const auto& name : names)
    if (pc::IsDosName(name)) seen.emplace_back(pc::UpperCase(name), name);
  std::sort(seen.begin(), seen.end());
  seen.erase(std::unique(seen.begin(), seen.end(),
                         [](const auto& a, const auto& b) { return a.first == b.first; }),
             seen.end());
  for (const auto& [dosName, hostName] : seen) {
    if (!pc::MatchesPattern(dosName, pattern)) continue;
    const os::FileInfo info = os::Look(pc::JoinHost(folder, hostName));
    if (!info.Exists()) continue;  // a dangling link
    if (info.kind == os::Kind::kFile)
      search.fill->entries.push_back({dosName, Archive, pc::ClampSize(info.size)});
    else if (info.kind == os::Kind::kFolder && (attr & Directory) != 0)
      search.fill->entries.push_back({dosName, Directory, 0});
  }
  if (search.fill->entries.empty()) {
    DosError = pc::HasWildcards(pattern) ? 18 : 2;
    return;
  }
  FindNext(search);
}

void FindNext(SearchRec& search) {
  pc::SearchFill* fill = search.fill.get();
  if (fill == nullptr || fill->next >= fill->entries.size()) {
    DosError = 18;
    return;
  }
  const pc::FoundEntry& entry = fill->entries[fill->next++];
  search.name = entry.name;
  search.attr = entry.attr;
  search.size = entry.size;
  DosError = 0;
}

namespace pc {

std::vector<ListedFile> ListedFiles(std::string_view dosPattern) {
  const int16_t programsError = DosError;
  const auto slash = dosPattern.find_last_of("\\/");
  const std::string folder(slash == std::string_view::npos ? "" : dosPattern.substr(0, slash + 1));
  std::vector<ListedFile> files;
  SearchRec search;
  FindFirst(dosPattern, Archive, search);
  while (DosError == 0) {
    const std::string name(std::string_view(search.name));
    files.push_back({name, HostPath(folder + name)});
    FindNext(search);
  }
  DosError = programsError;
  return files;
}

}  // namespace pc

void MkDir(std::string_view path, std::source_location where) {
  pc::BeginFileStep(pc::FileStep::kMakeFolder, path);
  const std::string host = pc::HostPath(path);
  // The folder that holds it flushed too: a car saved in it next must outlive a power cut.
  if (os::MakeFolder(host, os::FolderFor::kAnyone) == 0 && os::FlushFolderOf(host) == 0) return;
  const int error = errno;
  if (error == EEXIST && pc::IsFolder(host)) return;  // made meanwhile: what was asked for
  RunError(pc::DosErrorCode(error, pc::IoStep::kMakeFolder), where);
}

namespace {
// What saving does in a folder: makes its hidden file there and renames it into place, or only
// makes a new folder there.
enum class Saving : uint8_t { kWritesAFile, kMakesAFolder };

// Ends the program unless saving can do its part in a host folder, leaving nothing behind.
void ProbeHostFolder(const std::string& host, Saving saving, std::source_location where) {
  // A folder that keeps its names (append-only) takes new ones, but the probe could not go again
  // and the save's rename of its hidden file would be refused as the removal it also is.
  if (os::KeepsItsNames(host)) {
    if (saving == Saving::kWritesAFile)
      RunError(pc::DosErrorCode(EPERM, pc::IoStep::kClose), where);
    if (!os::MayAddNames(host)) RunError(pc::DosErrorCode(errno, pc::IoStep::kCreate), where);
    return;
  }
  os::HiddenFile probe;
  if (!os::CreateHidden(host, "probe", probe))
    RunError(pc::DosErrorCode(errno, pc::IoStep::kCreate), where);
  if (os::Close(probe.fd) != 0 && errno != EINTR) {
    probe.fd = os::kNoFile;
    os::Abandon(probe);
    RunError(pc::DosErrorCode(errno, pc::IoStep::kClose), where);
  }
  if (os::Remove(probe.path) != 0) RunError(pc::DosErrorCode(errno, pc::IoStep::kClose), where);
}
}  // namespace

void CheckFolderWritable(std::string_view folder, std::source_location where) {
  pc::BeginFileStep(pc::FileStep::kCheckFolder, folder);
  ProbeHostFolder(pc::HostPath(folder), Saving::kWritesAFile, where);
}

void CheckFolderCanBeMade(std::string_view path, std::source_location where) {
  pc::BeginFileStep(pc::FileStep::kCheckNewFolder, path);
  const std::string host = pc::HostPath(path);
  if (const os::FileInfo held = os::LookAtName(host); held.Exists()) {
    if (pc::IsFolder(host)) return;
    // A dangling link, a FIFO or a device holds the name: MkDir would be refused.
    RunError(
        pc::DosErrorCode(held.kind == os::Kind::kFile ? ENOTDIR : EEXIST, pc::IoStep::kMakeFolder),
        where);
  }
  const std::string parent = pc::FolderOf(host);
  if (!pc::IsFolder(parent)) RunError(3, where);
  ProbeHostFolder(parent.empty() ? std::string(".") : parent, Saving::kMakesAFolder, where);
}

void Assign(pc::FileRec& file, std::string_view name) {
  pc::FileAccess::Assign(file, name);
}
void Reset(pc::FileRec& file, std::source_location where) {
  pc::FileAccess::Reset(file, where);
}
void Rewrite(pc::FileRec& file, std::source_location where) {
  pc::FileAccess::Rewrite(file, where);
}
void Close(pc::FileRec& file, std::source_location where) {
  pc::FileAccess::Close(file, where);
}
