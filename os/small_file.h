// The small files a program reads for itself (its settings, the desktop's user-dirs.dirs, a
// journal): read whole only when they are plain files, never waiting on anything else, and only
// up to a limit, so that a FIFO or a link to /dev/zero in their place is "not there".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace os {

enum class SmallFile : uint8_t {
  kRead,      // a plain file of at most the limit's bytes, read whole
  kMissing,   // nothing holds the name (or a folder on its way is missing)
  kNotAFile,  // a folder, a device, a FIFO, a socket (or a link, where links are not taken)
  kNotOurs,   // another user's, where only the user's own are taken
  kTooLarge,  // a plain file larger than the limit
  kFailed,    // it could not be looked at, opened or read; errno says why
};

// Which files are taken besides plain ones.
struct SmallFileRules {
  bool followLinks = true;  // a link to a plain file is read; otherwise a link is kNotAFile
  bool oursOnly = false;    // only a file of the user the program runs as
};

// Reads the file at `path` into `bytes` when it is a plain file of at most `limit` bytes that
// `rules` take; for any other answer `bytes` is empty. What the name holds is looked at first, so
// that nothing else is ever opened; the open never waits, what was opened must be what was looked
// at, and reading stops after `limit` + 1 bytes.
SmallFile ReadSmallFile(const std::string& path, size_t limit, std::string& bytes,
                        SmallFileRules rules = {});
SmallFile ReadSmallFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes,
                        SmallFileRules rules = {});

// Why a file was not read, for one line on standard error: "not a plain file", "larger than
// 4096 bytes", "another user's file", or the system's words for `error` (kFailed); empty for
// kRead and kMissing.
std::string SmallFileTrouble(SmallFile result, size_t limit, int error);

}  // namespace os
