// Small files read for the program itself, over the counted file calls: a look at the name, an
// open that never waits, a look at what was opened, and reads up to the limit.
#include "os/small_file.h"

#include <cerrno>
#include <cstring>

#include "os/file_calls.h"
#include "os/file_info.h"

namespace os {

namespace {

template <typename Bytes>
SmallFile Read(const std::string& path, size_t limit, Bytes& bytes, SmallFileRules rules) {
  bytes.clear();
  const FileInfo named = rules.followLinks ? Look(path) : LookAtName(path);
  if (!named.Exists())
    return errno == ENOENT || errno == ENOTDIR ? SmallFile::kMissing : SmallFile::kFailed;
  if (named.kind != Kind::kFile) return SmallFile::kNotAFile;
  if (rules.oursOnly && !named.ours) return SmallFile::kNotOurs;
  if (named.size > static_cast<int64_t>(limit)) return SmallFile::kTooLarge;
  const Fd fd = Open(path, Access::kRead);
  if (fd == kNoFile)
    return errno == ENOENT || errno == ENOTDIR ? SmallFile::kMissing : SmallFile::kFailed;
  SmallFile result = SmallFile::kRead;
  // The name may have changed since the look: only the file looked at is read.
  const FileInfo opened = LookAtOpen(fd);
  if (!opened.Exists())
    result = SmallFile::kFailed;
  else if (opened.kind != Kind::kFile || opened.device != named.device || opened.node != named.node)
    result = SmallFile::kNotAFile;
  // One byte more than the limit tells a file that grew meanwhile without reading it all.
  bytes.resize(limit + 1);
  size_t got = 0;
  while (result == SmallFile::kRead && got < bytes.size()) {
    const long n = os::Read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) result = SmallFile::kFailed;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (result == SmallFile::kRead && got > limit) result = SmallFile::kTooLarge;
  bytes.resize(result == SmallFile::kRead ? got : 0);
  const int error = errno;
  Close(fd);
  errno = error;
  return result;
}

}  // namespace

SmallFile ReadSmallFile(const std::string& path, size_t limit, std::string& bytes,
                        SmallFileRules rules) {
  return Read(path, limit, bytes, rules);
}

SmallFile ReadSmallFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                        SmallFileRules rules) {
  return Read(path, limit, bytes, rules);
}

std::string SmallFileTrouble(SmallFile result, size_t limit, int error) {
  switch (result) {
    case SmallFile::kRead:
    case SmallFile::kMissing:
      return "";
    case SmallFile::kNotAFile:
      return "not a plain file";
    case SmallFile::kNotOurs:
      return "another user's file";
    case SmallFile::kTooLarge:
      return "larger than " + std::to_string(limit) + " bytes";
    case SmallFile::kFailed:
      return std::strerror(error);
  }
  return "";
}

}  // namespace os
