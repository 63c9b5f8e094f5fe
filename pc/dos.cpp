// The DOS file services over the operating system's file calls: the directory search, folders
// and record files, each file made by Rewrite written beside its target until Close.
#include "pc/dos.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "os/atomic_file.h"
#include "os/file_calls.h"
#include "os/file_info.h"
#include "os/system_paths.h"
#include "pc/dos_system.h"
#include "pc/file_step.h"
#include "pc/runtime.h"
#include "pc/start_values.h"

int16_t DosError = 0;
uint8_t FileMode = 2;
PC_START_VALUES(DosError, FileMode);

namespace pc {

namespace {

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

// The files Rewrite made, as they are at load: none.
[[maybe_unused]] const bool pcStartValuesOfFiles =
    KeepStartValuesOf(__FILE__, "files", UncommittedFiles());

}  // namespace

// The file operations, with access to the file's fields.
struct FileAccess {
  static void Assign(FileRec& file, std::string_view name) { file.name_ = UpToNul(name); }

  static void Reset(FileRec& file, std::source_location where) {
    BeginFileStep(FileStep::kOpen, file.name_);
    if (file.name_.empty()) RunError(102, where);
    Release(file);
    const std::string path = SystemPath(file.name_);
    const os::Access access = FileMode == 0   ? os::Access::kRead
                              : FileMode == 1 ? os::Access::kWrite
                                              : os::Access::kReadWrite;
    const int fd = os::Open(path, access);
    if (fd < 0) {
      const int error = errno;
      RunError(error == ENOENT && !os::IsFolder(os::FolderOf(path))
                   ? 3
                   : DosErrorCode(error, IoStep::kOpen),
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
    const std::string target = SystemPath(file.name_);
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
      NoteCommitted(hidden.target);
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

}  // namespace pc

void FindFirst(std::string_view path, uint8_t attr, SearchRec& search) {
  search.fill = std::make_shared<pc::SearchFill>();
  DosError = pc::FillSearch(path, (attr & Directory) != 0, *search.fill);
  if (DosError == 0) FindNext(search);
}

void FindNext(SearchRec& search) {
  pc::SearchFill* fill = search.fill.get();
  if (fill == nullptr || fill->next >= fill->entries.size()) {
    DosError = 18;
    return;
  }
  const pc::FoundEntry& entry = fill->entries[fill->next++];
  search.name = entry.name;
  search.attr = entry.folder ? Directory : Archive;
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
    files.push_back({name, SystemPath(folder + name)});
    FindNext(search);
  }
  DosError = programsError;
  return files;
}

}  // namespace pc

void MkDir(std::string_view path, std::source_location where) {
  pc::BeginFileStep(pc::FileStep::kMakeFolder, path);
  const std::string folder = pc::SystemPath(path);
  // The folder that holds it flushed too: a car saved in it next must outlive a power cut.
  if (os::MakeFolder(folder, os::FolderFor::kAnyone) == 0 && os::FlushFolderOf(folder) == 0) return;
  const int error = errno;
  if (error == EEXIST && os::IsFolder(folder)) return;  // made meanwhile: what was asked for
  RunError(pc::DosErrorCode(error, pc::IoStep::kMakeFolder), where);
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
