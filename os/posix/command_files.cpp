// Outputs named on a command line, over POSIX: a socket connected and written into, a link to the
// file standard output is redirected to written into that stream. The writes go through the file
// calls, so that a test can make them fail.
#include "os/command_files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/command_writes.h"
#include "os/file_calls.h"
#include "os/standard_streams.h"

namespace os {

namespace {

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

// Writes into the device, FIFO or socket a path names.
IoResult WriteStream(const std::string& path, bool isSocket, std::span<const uint8_t> bytes,
                     bool binary, std::string& error) {
  const int fd = isSocket ? ConnectSocket(path) : OpenStream(path);
  if (fd < 0) {
    error = CannotWrite(errno);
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

}  // namespace

IoResult WriteOutput(const std::string& path, std::span<const uint8_t> bytes, OutputRules rules,
                     std::string& error) {
  if (path == kStandardStream) return WriteInto(kStandardOutput, false, bytes, rules.binary, error);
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
