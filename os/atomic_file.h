// A file written whole or not at all, for the DOS file services, the hosts and carpng: a hidden
// file beside the target, written, flushed to disk, closed and renamed over the target, and the
// target's folder flushed, so that what is removed after it (a journal) is never the only copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "os/file_calls.h"

namespace os {

// Every hidden file is named ".quardovin-<machine>-<pid>-<n>.<kind>": the machine and process
// that made it (a folder may be shared by machines whose process numbers are not each other's),
// its count in that process, and what it is for ("tmp" a file being written, "probe" a folder's
// test). The leading dot keeps it out of the DOS directory search and off every DOS name.
inline constexpr std::string_view kHiddenPrefix = ".quardovin-";

// This machine's name as file names carry it (os::MachineName): letters, digits, '.', '_' and
// '-' kept, any other byte as '_', at most 64 of them; "localhost" when the system names none.
std::string MachineTag();
// A machine's name as MachineTag makes it of `name`.
std::string MachineTagOf(std::string_view name);

// A hidden file open for writing, and the path Commit puts it at.
struct HiddenFile {
  Fd fd = kNoFile;     // open until Commit or Abandon
  std::string path;    // the hidden file
  std::string target;  // empty for a file that is never committed (a probe)
};

// The next hidden name of this process for a kind of file.
std::string HiddenName(std::string_view kind);

// Makes a new hidden file in a folder ("" the current one), write only, never through a
// link. False with errno set.
bool CreateHidden(const std::string& folder, std::string_view kind, HiddenFile& file);
// Makes a new hidden file in the folder of `target`, to be committed to it.
bool CreateBeside(const std::string& target, std::string_view kind, HiddenFile& file);

// Writes every byte to a descriptor, again after an interruption or a short write. False with
// errno set; a write that stores nothing counts as a full disk (ENOSPC).
bool WriteAll(Fd fd, std::span<const uint8_t> bytes);

// Whether Commit puts the file over whatever holds the target's name (a link is replaced, never
// written through), or only where nothing does.
enum class Replace : uint8_t { kAlways, kNever };
// The step at which Commit failed.
enum class CommitFailure : uint8_t { kNone, kFlush, kClose, kRename, kFlushFolder };

// Flushes the hidden file to disk, closes it, renames it to its target and flushes the target's
// folder, so that the target is either what it was or the whole new file, and after a power cut
// still the new one. With Replace::kNever a name taken meanwhile fails the rename with EEXIST. On
// a failure the hidden file is removed and errno says why; a failed folder flush (kFlushFolder)
// leaves the new file in place, not known to be on the disk, unless it took a name nothing held
// (Replace::kNever), which it then gives up again. A file system that flushes no
// folder (it says so: EINVAL, ENOTSUP...), or a folder the user may write in but not open, takes
// the rename as it is.
CommitFailure Commit(HiddenFile& file, Replace replace = Replace::kAlways);
// Flushes the folder that holds `path` as Commit does; 0, or -1 with errno set. (In the browser,
// whose page stores the whole folder at a file's flush, nothing.)
int FlushFolderOf(const std::string& path);

// Closes the hidden file if it is open and removes it. errno is kept.
void Abandon(HiddenFile& file);

// The step at which writing a whole file failed.
enum class WriteFailure : uint8_t { kNone, kCreate, kWrite, kCommit };
// Writes `bytes` as the whole file `target`: CreateBeside, WriteAll, Commit. kNone when it is in
// place; otherwise the step that failed, errno set and the hidden file gone.
WriteFailure WriteWhole(const std::string& target, std::span<const uint8_t> bytes,
                        Replace replace = Replace::kAlways);

// `stem` + `extension` for the first name, `stem` + "-N" + `extension` for the Nth after it.
std::string NumberedName(std::string_view stem, int number, std::string_view extension);
// Writes `bytes` as a new file under the first of the numbered names (NumberedName, up to
// `names` of them) that nothing holds, never over another file, even one that takes the name
// meanwhile. `path` is the name written, or on a failure the last one tried; when every name is
// taken the failure is kCommit with errno EEXIST.
WriteFailure WriteUnderNewName(std::string_view stem, std::string_view extension,
                               std::span<const uint8_t> bytes, int names, std::string& path);

}  // namespace os
