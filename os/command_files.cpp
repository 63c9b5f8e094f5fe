// What both systems' command-line files share: the names in messages and the read of a stream.
#include "os/command_files.h"

#include <cerrno>

#include "os/read_up_to.h"

namespace os {

// Names a command's streams for messages, and gathers a descriptor's bytes in steps of up to 65536
// until the cap or the end of input.
std::string InputName(const std::string& path) {
  return path == kStandardStream ? "standard input" : path;
}

std::string OutputName(const std::string& path) {
  return path == kStandardStream ? "standard output" : path;
}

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

}  // namespace os
