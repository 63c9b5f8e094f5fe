// What a name or an open file is, as the operating system tells it: a look that changes
// nothing, so it is no counted file call.
#pragma once

#include <cstdint>
#include <string>

#include "os/file_calls.h"

namespace os {

enum class Kind : uint8_t {
  kMissing,  // nothing, or it cannot be told (errno says why)
  kFile,
  kFolder,
  kLink,  // only when links are not followed
  kCharDevice,
  kBlockDevice,
  kFifo,
  kSocket,
  kOther,
};

struct FileInfo {
  Kind kind = Kind::kMissing;
  int64_t size = 0;
  bool ours = false;       // owned by the user the program runs as
  bool ownerOnly = false;  // nobody but its owner (and the system's administrator) may use it
  int64_t modified = 0;    // the time of its last change, in seconds since 1970 (UTC)
  // Which file it is: two names with the same device and node name the same file.
  uint64_t device = 0;
  uint64_t node = 0;

  bool Exists() const { return kind != Kind::kMissing; }
};

// What a path names, links followed.
FileInfo Look(const std::string& path);
// What a path names itself: a link is kLink.
FileInfo LookAtName(const std::string& path);
// What an open file is.
FileInfo LookAtOpen(Fd fd);
// Whether a path names a folder, links followed ("" is the current folder).
bool IsFolder(const std::string& path);
// Whether a folder keeps every name it holds: none can be removed or renamed away, though new
// ones may be added (an append-only folder; an immutable one takes none either). False where the
// system cannot tell.
bool KeepsItsNames(const std::string& folder);
// Whether the user may add names to a folder, as far as its permissions and file system tell,
// without adding one; false with errno set (EACCES, EROFS, EPERM ...) when not.
bool MayAddNames(const std::string& folder);
// Whether the system keeps a path's last name for a device in every folder, so that no file can
// have it: on Windows CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9, with any extension
// ("cars\CON.mat" is the console). Never on POSIX. Such a name looks like a character device.
bool IsDeviceName(const std::string& path);

}  // namespace os
