// The operating system's file calls that the DOS files, the atomic write and the tools make, one
// function a call. The shipped programs make them plainly (os/plain_calls.cpp); a test or fuzz
// build links them through the fault seam instead (os/file_faults.h), which counts them and can
// make any one of them fail. Errors are errno values on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// An open file of the operating system; kNoFile for none.
using Fd = int;
inline constexpr Fd kNoFile = -1;

// The calls, as the fault seam names them.
enum class Call : uint8_t {
  kOpen,
  kRead,
  kWrite,
  kFlush,
  kClose,
  kRename,
  kRenameNoReplace,
  kLink,
  kMakeFolder,
  kRemove,
  kListFolder,
  kFlushFolder,
};

// What a file is opened for.
enum class Access : uint8_t { kRead, kWrite, kReadWrite };

// Who may use a folder that is made: everyone the user's umask lets (0777), the user alone
// (0700), or the user writing and everyone reading (0755).
enum class FolderFor : uint8_t { kAnyone, kOwner, kOwnerWrites };

// Opens a file that exists. The open itself never waits (a FIFO with no writer opens at once)
// and never makes a terminal the controlling one; reads and writes then block as usual.
Fd Open(const std::string& path, Access access);
// Opens a device or FIFO to write into, waiting for a reader as the system does.
Fd OpenStream(const std::string& path);
// Makes a new file to write, never through a link; EEXIST when the name is taken.
Fd CreateNew(const std::string& path);
long Read(Fd fd, void* buffer, size_t count);
long Write(Fd fd, const void* buffer, size_t count);
// Flushes what was written to the disk.
int Flush(Fd fd);
// Releases the file even when it fails.
int Close(Fd fd);
// Renames over whatever holds the name `to` (a link is replaced, never written through).
int Rename(const std::string& from, const std::string& to);
// Renames only where nothing holds the name `to` (EEXIST); EINVAL or ENOSYS where the file
// system cannot tell in one step.
int RenameNoReplace(const std::string& from, const std::string& to);
// A second name for a file; EEXIST when the name is taken.
int Link(const std::string& from, const std::string& to);
int MakeFolder(const std::string& path, FolderFor who);
int Remove(const std::string& path);
// Every name in a folder but "." and ".."; false with errno set when it cannot be read.
bool ListFolder(const std::string& path, std::vector<std::string>& names);
// Flushes a folder's names to the disk ("" the current folder), so that a file renamed into it
// is still there after a power cut.
int FlushFolder(const std::string& path);

}  // namespace os
