// Reading plain files and writing files atomically, through the platform's counted host calls
// so that tests can make a write or a flush fail.
#include "tools/carpng/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos_faults.h"

namespace carpng {

namespace {

std::string ErrorText(int error) {
  return std::strerror(error);
}

// The folder a path names its file in; "." for a bare name.
std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Numbers this process's temporary files.
unsigned temporaryCounter = 0;

// Makes a new hidden file in `folder`: its descriptor, or -1 with errno set.
int CreateTemporary(const std::string& folder, std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = folder + "/.carpng-" + std::to_string(::getpid()) + "-" +
           std::to_string(++temporaryCounter) + ".tmp";
    const int fd = pc::hostcall::Open(path.c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pc::hostcall::Write(fd, bytes.data() + done, bytes.size() - done);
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

// Puts the temporary file at the target unless something is there; errno EEXIST if it is.
// renameat2 decides in one step; where the file system cannot, a hard link does the same.
bool MoveIntoPlaceNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  pc::hostcall::Unlink(from.c_str());
  return true;
}

}  // namespace

bool ReadFileStart(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& error) {
  bytes.clear();
  const int fd = pc::hostcall::Open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = ErrorText(errno);
    return false;
  }
  struct stat st;
  const bool stated = ::fstat(fd, &st) == 0;
  if (!stated || !S_ISREG(st.st_mode)) {
    error = !stated ? ErrorText(errno) : S_ISDIR(st.st_mode) ? "is a folder" : "not a plain file";
    pc::hostcall::Close(fd);
    return false;
  }
  while (bytes.size() < maxBytes) {
    const size_t before = bytes.size();
    const size_t want = maxBytes - before < 65536 ? maxBytes - before : 65536;
    bytes.resize(before + want);
    const ssize_t n = pc::hostcall::Read(fd, bytes.data() + before, want);
    const int readError = errno;
    bytes.resize(before + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n < 0 && readError == EINTR) continue;
    if (n < 0) {
      error = ErrorText(readError);
      pc::hostcall::Close(fd);
      bytes.clear();
      return false;
    }
    if (n == 0) break;
  }
  pc::hostcall::Close(fd);
  return true;
}

WriteResult WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                bool replace, std::string& error) {
  struct stat st;
  if (!replace && ::lstat(path.c_str(), &st) == 0) {
    error = "already exists";
    return WriteResult::kExists;
  }
  std::string temporary;
  const int fd = CreateTemporary(FolderOf(path), temporary);
  if (fd < 0) {
    error = ErrorText(errno);
    return WriteResult::kFailed;
  }
  int result;
  bool ok = WriteAll(fd, bytes);
  if (ok) {
    do result = pc::hostcall::Fsync(fd);
    while (result != 0 && errno == EINTR);
    ok = result == 0;
  }
  int savedErrno = errno;
  if (pc::hostcall::Close(fd) != 0 && errno != EINTR && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (ok) {
    ok = replace ? pc::hostcall::Rename(temporary.c_str(), path.c_str()) == 0
                 : MoveIntoPlaceNoReplace(temporary, path);
    savedErrno = errno;
  }
  if (ok) return WriteResult::kWritten;
  pc::hostcall::Unlink(temporary.c_str());
  if (!replace && savedErrno == EEXIST) {
    error = "already exists";
    return WriteResult::kExists;
  }
  error = ErrorText(savedErrno);
  return WriteResult::kFailed;
}

}  // namespace carpng
