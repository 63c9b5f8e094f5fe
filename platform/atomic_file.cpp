// Hidden files beside their targets, through the counted host calls so that tests can make any
// step fail (platform/dos_faults.h).
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_faults.h"

namespace pc {

namespace {

// Numbers the hidden files of this process.
unsigned hiddenFileCounter = 0;

// The folder part of a host path; empty for a name in the current directory.
std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Puts a file at a name nothing holds; EEXIST when something does. renameat2 decides in one
// step; where the file system cannot, a hard link does the same.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  hostcall::Unlink(from.c_str());
  return true;
}

}  // namespace

std::string HiddenName(std::string_view kind) {
  return std::string(kHiddenPrefix) + std::to_string(::getpid()) + "-" +
         std::to_string(++hiddenFileCounter) + "." + std::string(kind);
}

bool CreateHidden(const std::string& folder, std::string_view kind, HiddenFile& file) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = HiddenName(kind);
    file.path = folder.empty() ? name : folder.back() == '/' ? folder + name : folder + "/" + name;
    file.fd = hostcall::Open(
        file.path.c_str(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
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

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = hostcall::Write(fd, bytes.data() + done, bytes.size() - done);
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
  do result = hostcall::Fsync(file.fd);
  while (result != 0 && errno == EINTR);
  if (result != 0) {
    Abandon(file);
    return CommitFailure::kFlush;
  }
  const int fd = file.fd;
  file.fd = -1;
  if (hostcall::Close(fd) != 0 && errno != EINTR) {
    Abandon(file);
    return CommitFailure::kClose;
  }
  const bool renamed = replace == Replace::kAlways
                           ? hostcall::Rename(file.path.c_str(), file.target.c_str()) == 0
                           : RenameNoReplace(file.path, file.target);
  if (!renamed) {
    Abandon(file);
    return CommitFailure::kRename;
  }
  file.path.clear();
  return CommitFailure::kNone;
}

void Abandon(HiddenFile& file) {
  const int error = errno;
  if (file.fd >= 0) hostcall::Close(file.fd);
  if (!file.path.empty()) hostcall::Unlink(file.path.c_str());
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
    struct stat taken;
    if (::lstat(path.c_str(), &taken) == 0) continue;
    const WriteFailure failure = WriteWhole(path, bytes, Replace::kNever);
    if (failure != WriteFailure::kCommit || errno != EEXIST) return failure;  // done, or failed
  }
  errno = EEXIST;
  return WriteFailure::kCommit;
}

}  // namespace pc
