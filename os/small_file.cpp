// Small files read for the program itself, over the counted file calls: an open that never
// waits, a look at what was opened, and reads up to the limit.
#include "os/small_file.h"

#include <cerrno>
#include <cstring>

#include "os/file_calls.h"
#include "os/file_info.h"

namespace os {

SmallFile ReadSmallFile(const std::string& path, size_t limit, std::string& bytes) {
  bytes.clear();
  const Fd fd = Open(path, Access::kRead);
  if (fd == kNoFile)
    return errno == ENOENT || errno == ENOTDIR ? SmallFile::kMissing : SmallFile::kFailed;
  SmallFile result = SmallFile::kRead;
  const FileInfo info = LookAtOpen(fd);
  if (info.kind != Kind::kFile) {
    result = info.Exists() ? SmallFile::kNotAFile : SmallFile::kFailed;
  } else {
    // One byte more than the limit tells a file that is too large without reading it all.
    bytes.resize(limit + 1);
    size_t got = 0;
    while (got < bytes.size()) {
      const long n = Read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        result = SmallFile::kFailed;
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    bytes.resize(result == SmallFile::kRead ? got : 0);
    if (got > limit) {
      result = SmallFile::kTooLarge;
      bytes.clear();
    }
  }
  const int error = errno;
  Close(fd);
  errno = error;
  return result;
}

std::string SmallFileTrouble(SmallFile result, size_t limit, int error) {
  switch (result) {
    case SmallFile::kRead:
    case SmallFile::kMissing:
      return "";
    case SmallFile::kNotAFile:
      return "not a plain file";
    case SmallFile::kTooLarge:
      return "larger than " + std::to_string(limit) + " bytes";
    case SmallFile::kFailed:
      return std::strerror(error);
  }
  return "";
}

}  // namespace os
