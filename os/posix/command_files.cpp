// Inputs and outputs named on a command line, over POSIX; the reads, writes and flushes go
// through the file calls, so that a test can make them fail.
#include "os/command_files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/atomic_file.h"
#include "os/file_calls.h"
#include "os/read_up_to.h"

namespace os {

namespace {

std::string ErrorText(int error) {
  return std::strerror(error);
}

// Connects to a listening socket of the local domain: its descriptor, or -1 with errno set.
int ConnectSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

// Writes into a descriptor in one stream; one the tool `opened` is checked and closed.
IoResult WriteInto(int fd, bool opened, std::span<const uint8_t> bytes, bool binary,
                   std::string& error) {
  IoResult result = IoResult::kDone;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    error = "cannot write: " + ErrorText(errno);
    result = IoResult::kFailed;
  } else if (opened && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
    // Replaced between the look and the open: writing into a file would not replace it whole.
    error = "cannot write: changed while it was opened";
    result = IoResult::kFailed;
  } else if (binary && ::isatty(fd)) {
    result = IoResult::kTerminal;
  } else if (!WriteAll(fd, bytes)) {
    error = "cannot write: " + ErrorText(errno);
    result = IoResult::kFailed;
  }
  if (opened && os::Close(fd) != 0 && errno != EINTR && result == IoResult::kDone) {
    error = "cannot write: " + ErrorText(errno);
    result = IoResult::kFailed;
  }
  return result;
}

// Writes into the device, FIFO or socket a path names.
IoResult WriteStream(const std::string& path, bool isSocket, std::span<const uint8_t> bytes,
                     bool binary, std::string& error) {
  const int fd = isSocket ? ConnectSocket(path) : OpenStream(path);
  if (fd < 0) {
    error = "cannot write: " + ErrorText(errno);
    return IoResult::kFailed;
  }
  return WriteInto(fd, true, bytes, binary, error);
}

// The standard output or error whose file a link leads to (as /dev/stdout does when it is
// redirected to a file); -1 for none.
int StandardStreamAt(const std::string& path, const struct stat& file) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO})
    if (::fstat(fd, &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino) return fd;
  return -1;
}

// Writes a file whole through a hidden file beside it.
IoResult ReplaceFile(const std::string& path, std::span<const uint8_t> bytes, bool replace,
                     std::string& error) {
  struct stat st;
  if (!replace && ::lstat(path.c_str(), &st) == 0) return IoResult::kExists;
  const WriteFailure failed = WriteWhole(path, bytes, replace ? Replace::kAlways : Replace::kNever);
  if (failed == WriteFailure::kNone) return IoResult::kDone;
  if (!replace && failed == WriteFailure::kCommit && errno == EEXIST) return IoResult::kExists;
  error = "cannot write: " + ErrorText(errno);
  return IoResult::kFailed;
}

}  // namespace

bool ReadFileStart(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& error) {
  bytes.clear();
  const int fd = Open(path, Access::kRead);
  if (fd < 0) {
    error = ErrorText(errno);
    return false;
  }
  struct stat st;
  const bool stated = ::fstat(fd, &st) == 0;
  bool ok = stated && S_ISREG(st.st_mode);
  if (!ok)
    error = !stated ? ErrorText(errno) : S_ISDIR(st.st_mode) ? "is a folder" : "not a plain file";
  else if (!ReadUpTo(fd, maxBytes, bytes)) {
    error = ErrorText(errno);
    ok = false;
  }
  os::Close(fd);
  return ok;
}

IoResult ReadInput(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& error) {
  if (path != kStandardStream)
    return ReadFileStart(path, maxBytes, bytes, error) ? IoResult::kDone : IoResult::kFailed;
  bytes.clear();
  if (::isatty(STDIN_FILENO)) return IoResult::kTerminal;
  if (ReadUpTo(STDIN_FILENO, maxBytes, bytes)) return IoResult::kDone;
  error = ErrorText(errno);
  return IoResult::kFailed;
}

IoResult WriteOutput(const std::string& path, std::span<const uint8_t> bytes, OutputRules rules,
                     std::string& error) {
  if (path == kStandardStream) return WriteInto(STDOUT_FILENO, false, bytes, rules.binary, error);
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      error = "is a folder";
      return IoResult::kFailed;
    }
    if (S_ISBLK(st.st_mode)) {
      error = "a block device; not written";
      return IoResult::kFailed;
    }
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
      return WriteStream(path, S_ISSOCK(st.st_mode), bytes, rules.binary, error);
    // The link is how the stream is named here, not a file to replace.
    if (const int fd = StandardStreamAt(path, st); fd >= 0)
      return WriteInto(fd, false, bytes, rules.binary, error);
  }
  return ReplaceFile(path, bytes, rules.replace, error);
}

}  // namespace os
