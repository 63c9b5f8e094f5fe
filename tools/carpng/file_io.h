// Whole files for carpng: the start of a plain file read into memory, and a file written
// atomically beside its target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace carpng {

// Reads at most `maxBytes` bytes from the start of a plain file (a folder, a FIFO or a device
// is refused without waiting on it). False with the reason in `error`.
bool ReadFileStart(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& error);

enum class WriteResult { kWritten, kExists, kFailed };

// Writes `bytes` to a hidden temporary file in the target's folder, flushes it to disk and
// renames it to the target, so that the target is either the old file or the whole new one,
// and a symbolic link at the target is replaced, never written through. Without `replace` an
// existing target, a link included, is left alone (kExists). On any failure the temporary file
// is removed and `error` says why.
WriteResult WriteFileAtomically(const std::string& path, std::span<const uint8_t> bytes,
                                bool replace, std::string& error);

}  // namespace carpng
