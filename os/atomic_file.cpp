// Hidden files beside their targets, through the file calls, so that a test can make any step
// fail (os/file_faults.h).
#include "os/atomic_file.h"

#include <atomic>
#include <cerrno>

#include "os/file_calls.h"
#include "os/file_info.h"
#include "os/process.h"
#include "os/system_paths.h"

namespace os {

namespace {

// Numbers the hidden files of this process (the window's journal writes from a thread of its own).
std::atomic<unsigned> hiddenFileCounter{0};

// Puts a file at a name nothing holds; EEXIST when something does. The rename decides in one
// step; where the file system cannot, a hard link does the same.
bool PutWhereNothingIs(const std::string& from, const std::string& to) {
  if (RenameNoReplace(from, to) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (Link(from, to) != 0) return false;
  Remove(from);
  return true;
}

}  // namespace

std::string MachineTagOf(std::string_view name) {
  constexpr size_t kLongest = 64;
  std::string tag;
  for (const char c : name.substr(0, kLongest)) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '-';
    tag += kept ? c : '_';
  }
  return tag.empty() ? "localhost" : tag;
}

std::string MachineTag() {
  static const std::string tag = MachineTagOf(MachineName());  // asked once a process
  return tag;
}

std::string HiddenName(std::string_view kind) {
  std::string name(kHiddenPrefix);
  name.append(MachineTag()).append("-").append(std::to_string(ProcessId())).append("-");
  return name.append(std::to_string(++hiddenFileCounter)).append(".").append(kind);
}

bool CreateHidden(const std::string& folder, std::string_view kind, HiddenFile& file) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = HiddenName(kind);
    file.path = folder.empty() ? name : folder.back() == '/' ? folder + name : folder + "/" + name;
    file.fd = CreateNew(file.path);
    if (file.fd >= 0) return true;
    if (errno != EEXIST) break;
  }
  file.path.clear();
  return false;
}

bool CreateBeside(const std::string& target, std::string_view kind, HiddenFile& file) {
  file.target = target;
  return CreateHidden(FolderOf(target), kind, file);
}

bool WriteAll(Fd fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const long n = Write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

CommitFailure Commit(HiddenFile& file, Replace replace) {
  // Put in place only what is on the disk: flush, close, then rename over the target.
  int result;
  do result = Flush(file.fd);
  while (result != 0 && errno == EINTR);
  if (result != 0) {
    Abandon(file);
    return CommitFailure::kFlush;
  }
  const int fd = file.fd;
  file.fd = -1;
  if (os::Close(fd) != 0 && errno != EINTR) {
    Abandon(file);
    return CommitFailure::kClose;
  }
  const bool renamed = replace == Replace::kAlways ? Rename(file.path, file.target) == 0
                                                   : PutWhereNothingIs(file.path, file.target);
  if (!renamed) {
    Abandon(file);
    return CommitFailure::kRename;
  }
  file.path.clear();
  // Before anything that stood for the file's old state goes (a journal, the old car).
  if (FlushFolderOf(file.target) == 0) return CommitFailure::kNone;
  // A new name holds nothing else of anyone's: taken back, it leaves nothing half known.
  if (replace == Replace::kNever) {
    const int error = errno;
    Remove(file.target);
    errno = error;
  }
  return CommitFailure::kFlushFolder;
}

int FlushFolderOf(const std::string& path) {
#ifdef __EMSCRIPTEN__
  // The page stores the whole folder at a file's own flush (its IndexedDB): a folder holds
  // nothing more to flush there, and a second store would be taken for another tab's.
  static_cast<void>(path);
  return 0;
#else
  int result;
  do result = FlushFolder(FolderOf(path));
  while (result != 0 && errno == EINTR);
  if (result == 0) return 0;
  switch (errno) {
    case EINVAL:
    case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
    case EOPNOTSUPP:
#endif
    case ENOSYS:
    case EACCES:
      return 0;  // nothing more to be had than the rename itself
    default:
      return -1;
  }
#endif
}

void Abandon(HiddenFile& file) {
  const int error = errno;
  if (file.fd >= 0) os::Close(file.fd);
  if (!file.path.empty()) Remove(file.path);
  file.fd = -1;
  file.path.clear();
  errno = error;
}

WriteFailure WriteWhole(const std::string& target, std::span<const uint8_t> bytes,
                        Replace replace) {
  HiddenFile file;
  if (!CreateBeside(target, "tmp", file)) return WriteFailure::kCreate;
  if (!WriteAll(file.fd, bytes)) {
    Abandon(file);
    return WriteFailure::kWrite;
  }
  return Commit(file, replace) == CommitFailure::kNone ? WriteFailure::kNone
                                                       : WriteFailure::kCommit;
}

std::string NumberedName(std::string_view stem, int number, std::string_view extension) {
  // Appended piece by piece: GCC 12 at -O3 takes "literal" + string for an overlapping copy.
  std::string name(stem);
  if (number >= 2) name.append("-").append(std::to_string(number));
  return name.append(extension);
}

WriteFailure WriteUnderNewName(std::string_view stem, std::string_view extension,
                               std::span<const uint8_t> bytes, int names, std::string& path) {
  for (int number = 1; number <= names; ++number) {
    path = NumberedName(stem, number, extension);
    if (LookAtName(path).Exists()) continue;
    const WriteFailure failure = WriteWhole(path, bytes, Replace::kNever);
    if (failure != WriteFailure::kCommit || errno != EEXIST) return failure;  // done, or failed
  }
  errno = EEXIST;
  return WriteFailure::kCommit;
}

}  // namespace os
