// A file written whole or not at all, for the host side (the DOS file services, carpng): a hidden
// file beside the target, written, flushed to disk, closed and renamed over the target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pc {

// Every hidden file is named ".quardovin-<pid>-<n>.<kind>": the process that made it, its count
// in that process, and what it is for ("tmp" a file being written, "probe" a folder's test). The
// leading dot keeps it out of the DOS directory search and off every DOS name.
inline constexpr std::string_view kHiddenPrefix = ".quardovin-";

// A hidden file open for writing, and the host path Commit puts it at.
struct HiddenFile {
  int fd = -1;         // open until Commit or Abandon
  std::string path;    // the hidden file
  std::string target;  // empty for a file that is never committed (a probe)
};

// The next hidden name of this process for a kind of file.
std::string HiddenName(std::string_view kind);

// Makes a new hidden file in a host folder ("" the current one), write only, never through a
// link. False with errno set.
bool CreateHidden(const std::string& folder, std::string_view kind, HiddenFile& file);
// Makes a new hidden file in the folder of `target`, to be committed to it.
bool CreateBeside(const std::string& target, std::string_view kind, HiddenFile& file);

// Writes every byte to a descriptor, again after an interruption or a short write. False with
// errno set; a write that stores nothing counts as a full disk (ENOSPC).
bool WriteAll(int fd, std::span<const uint8_t> bytes);

// Whether Commit puts the file over whatever holds the target's name (a link is replaced, never
// written through), or only where nothing does.
enum class Replace : uint8_t { kAlways, kNever };
// The step at which Commit failed.
enum class CommitFailure : uint8_t { kNone, kFlush, kClose, kRename };

// Flushes the hidden file to disk, closes it and renames it to its target, so that the target is
// either what it was or the whole new file. With Replace::kNever a name taken meanwhile fails the
// rename with EEXIST. On a failure the hidden file is removed and errno says why.
CommitFailure Commit(HiddenFile& file, Replace replace = Replace::kAlways);

// Closes the hidden file if it is open and removes it. errno is kept.
void Abandon(HiddenFile& file);

}  // namespace pc
