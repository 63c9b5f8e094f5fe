// Inputs and outputs named on a command line, over Windows: "-" is the standard stream in binary
// (the bytes go to its handle as they are), a device name such as NUL or CON is written into and
// never replaced, a folder is refused, a file is replaced whole. The reads, writes and flushes go
// through the file calls, so that a test can make them fail.
#include "os/command_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "os/atomic_file.h"
#include "os/file_calls.h"
#include "os/file_info.h"
#include "os/read_up_to.h"
#include "os/standard_streams.h"

namespace os {

namespace {

std::string ErrorText(int error) {
  return std::strerror(error);
}

// Writes into a descriptor in one stream; one the tool `opened` is checked and closed.
IoResult WriteInto(Fd fd, bool opened, std::span<const uint8_t> bytes, bool binary,
                   std::string& error) {
  IoResult result = IoResult::kDone;
  const Kind kind = LookAtOpen(fd).kind;
  if (opened && (kind == Kind::kFile || kind == Kind::kFolder)) {
    // Replaced between the look and the open: writing into a file would not replace it whole.
    error = "cannot write: changed while it was opened";
    result = IoResult::kFailed;
  } else if (binary && IsTerminal(fd)) {
    result = IoResult::kTerminal;
  } else if (!WriteAll(fd, bytes)) {
    error = "cannot write: " + ErrorText(errno);
    result = IoResult::kFailed;
  }
  if (opened && os::Close(fd) != 0 && result == IoResult::kDone) {
    error = "cannot write: " + ErrorText(errno);
    result = IoResult::kFailed;
  }
  return result;
}

// Writes a file whole through a hidden file beside it.
IoResult ReplaceFile(const std::string& path, std::span<const uint8_t> bytes, bool replace,
                     std::string& error) {
  if (!replace && LookAtName(path).Exists()) return IoResult::kExists;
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
  // A device is never opened to be read: CON would wait for the keyboard.
  if (IsDeviceName(path)) {
    error = "not a plain file";
    return false;
  }
  const Fd fd = Open(path, Access::kRead);
  if (fd < 0) {
    error = ErrorText(errno);
    return false;
  }
  const FileInfo info = LookAtOpen(fd);
  bool ok = info.kind == Kind::kFile;
  if (!ok)
    error = !info.Exists()               ? ErrorText(errno)
            : info.kind == Kind::kFolder ? "is a folder"
                                         : "not a plain file";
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
  if (IsTerminal(kStandardInput)) return IoResult::kTerminal;
  if (ReadUpTo(kStandardInput, maxBytes, bytes)) return IoResult::kDone;
  error = ErrorText(errno);
  return IoResult::kFailed;
}

IoResult WriteOutput(const std::string& path, std::span<const uint8_t> bytes, OutputRules rules,
                     std::string& error) {
  if (path == kStandardStream) {
    std::fflush(stdout);  // what the C library holds goes first
    return WriteInto(kStandardOutput, false, bytes, rules.binary, error);
  }
  const FileInfo info = Look(path);
  if (info.kind == Kind::kFolder) {
    error = "is a folder";
    return IoResult::kFailed;
  }
  if (info.kind == Kind::kCharDevice || info.kind == Kind::kFifo) {
    const Fd fd = OpenStream(path);
    if (fd < 0) {
      error = "cannot write: " + ErrorText(errno);
      return IoResult::kFailed;
    }
    return WriteInto(fd, true, bytes, rules.binary, error);
  }
  return ReplaceFile(path, bytes, rules.replace, error);
}

}  // namespace os
