// The small files a program reads for itself (its settings, the desktop's user-dirs.dirs, a
// journal): read whole only when they are plain files, never waiting on anything else, and only
// up to a limit, so that a FIFO or a link to /dev/zero in their place is "not there".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace os {

enum class SmallFile : uint8_t {
  kRead,      // a plain file of at most the limit's bytes, read whole
  kMissing,   // nothing holds the name (or a folder on its way is missing)
  kNotAFile,  // a folder, a device, a FIFO or a socket: opened without waiting, never read
  kTooLarge,  // a plain file larger than the limit
  kFailed,    // it could not be opened or read; errno says why
};

// Reads the file at `path` into `bytes` when it is a plain file of at most `limit` bytes; for
// any other answer `bytes` is empty. Opening never waits and reading stops after `limit` + 1
// bytes, whatever the name leads to.
SmallFile ReadSmallFile(const std::string& path, size_t limit, std::string& bytes);

// Why a file was not read, for one line on standard error: "not a plain file", "larger than
// 4096 bytes", or the system's words for `error` (kFailed); empty for kRead and kMissing.
std::string SmallFileTrouble(SmallFile result, size_t limit, int error);

}  // namespace os
