// The two ways of writing an output both systems' WriteOutput take: into an open stream, and a
// file replaced whole.
#include "os/command_writes.h"

#include <cerrno>
#include <cstring>

#include "os/atomic_file.h"
#include "os/file_info.h"
#include "os/standard_streams.h"

namespace os {

std::string CannotWrite(int error) {
  return std::string("cannot write: ") + std::strerror(error);
}

IoResult WriteInto(Fd fd, bool opened, std::span<const uint8_t> bytes, bool binary,
                   std::string& error) {
  IoResult result = IoResult::kDone;
  const FileInfo info = LookAtOpen(fd);
  if (!info.Exists()) {
    error = CannotWrite(errno);
    result = IoResult::kFailed;
  } else if (opened && (info.kind == Kind::kFile || info.kind == Kind::kFolder)) {
    // Replaced between the look and the open: writing into a file would not replace it whole.
    error = "cannot write: changed while it was opened";
    result = IoResult::kFailed;
  } else if (binary && IsTerminal(fd)) {
    result = IoResult::kTerminal;
  } else if (!WriteAll(fd, bytes)) {
    error = CannotWrite(errno);
    result = IoResult::kFailed;
  }
  if (opened && os::Close(fd) != 0 && errno != EINTR && result == IoResult::kDone) {
    error = CannotWrite(errno);
    result = IoResult::kFailed;
  }
  return result;
}

IoResult ReplaceFile(const std::string& path, std::span<const uint8_t> bytes, bool replace,
                     std::string& error) {
  if (!replace && LookAtName(path).Exists()) return IoResult::kExists;
  const WriteFailure failed = WriteWhole(path, bytes, replace ? Replace::kAlways : Replace::kNever);
  if (failed == WriteFailure::kNone) return IoResult::kDone;
  if (!replace && failed == WriteFailure::kCommit && errno == EEXIST) return IoResult::kExists;
  error = CannotWrite(errno);
  return IoResult::kFailed;
}

}  // namespace os
