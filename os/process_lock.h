// A lock a live process holds on a file, which the system lets go when the process ends however
// it ends (SIGKILL, a crash, a power cut): whether the maker of a file still runs, told by
// something no other process can fake, whatever its number (another PID namespace, a reboot).
#pragma once

#include <cstdint>
#include <string>

#include "os/file_calls.h"

namespace os {

enum class Locked : uint8_t {
  kTaken,   // the file is open and this open holds its lock
  kHeld,    // another open of the file holds it: another process's, or another of this one's
  kFailed,  // it could not be opened or locked; errno says why (ENOENT: there is none)
};

// Opens the plain file at `path` (making it, for the user alone, when `make` and nothing holds
// the name) and locks it for this open alone, without waiting. Never through a link, never a
// FIFO or a device. `fd` is the open file when kTaken, else kNoFile. (POSIX: flock, which holds
// across PID namespaces and over NFS; Windows: LockFileEx on a handle shared for reading,
// writing and removing, so that the locked file can still be removed.)
Locked LockFile(const std::string& path, bool make, Fd& fd);
// Lets a lock go, closing its file; errno is kept.
void Unlock(Fd fd);

}  // namespace os
