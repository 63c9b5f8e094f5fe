// What both systems' command-line files share: the names in messages and the reads of inputs.
#include "os/command_files.h"

#include <cerrno>
#include <cstring>

#include "os/file_calls.h"
#include "os/file_info.h"
#include "os/standard_streams.h"

namespace os {

namespace {

std::string ErrorText(int error) {
  return std::strerror(error);
}

// Reads from `fd` onto the end of `bytes` until its end or until `bytes` holds `maxBytes`.
// False with errno set (and `bytes` empty) when a read fails.
bool ReadUpTo(Fd fd, size_t maxBytes, std::vector<uint8_t>& bytes) {
  while (bytes.size() < maxBytes) {
    const size_t before = bytes.size();
    // With a cap of 70000 and a full first read, the second asks for the remaining 4464.
    const size_t want = maxBytes - before < 65536 ? maxBytes - before : 65536;
    bytes.resize(before + want);
    const long n = Read(fd, bytes.data() + before, want);
    const int readError = errno;
    bytes.resize(before + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n < 0 && readError == EINTR) continue;
    if (n < 0) {
      bytes.clear();
      errno = readError;
      return false;
    }
    if (n == 0) break;
  }
  return true;
}

}  // namespace

// Names a command's streams for messages, and gathers a descriptor's bytes in steps of up to 65536
// until the cap or the end of input.
std::string InputName(const std::string& path) {
  return path == kStandardStream ? "standard input" : path;
}

std::string OutputName(const std::string& path) {
  return path == kStandardStream ? "standard output" : path;
}

bool ReadFileStart(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& error) {
  bytes.clear();
  // A device is never opened to be read: Windows' CON would wait for the keyboard.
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

}  // namespace os
