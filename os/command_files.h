// Whole files for carpng: inputs read into memory (a plain file, or standard input for "-"), and
// outputs written by what holds the target's name: a file replaced atomically, a stream written
// into, a folder refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// The name that stands for standard input (as an input) or standard output (as an output).
inline constexpr std::string_view kStandardStream = "-";

// How a file is named in messages: "standard input" or "standard output" for "-".
std::string InputName(const std::string& path);
std::string OutputName(const std::string& path);

enum class IoResult {
  kDone,
  kExists,    // an existing target, not to be replaced
  kTerminal,  // binary data to or from a terminal, refused
  kFailed,
};

// Reads at most `maxBytes` bytes from the start of a plain file (a folder, a FIFO or a device
// is refused without waiting on it). False with the reason in `error`.
bool ReadFileStart(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& error);

// Reads at most `maxBytes` bytes of an input: a plain file as ReadFileStart does, or for "-"
// standard input, which may be anything but a terminal.
IoResult ReadInput(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& error);

// How an output is written.
struct OutputRules {
  bool replace = true;  // an existing file (or link) is replaced; otherwise kExists
  bool binary = true;   // never written to a terminal (kTerminal)
};

// Writes `bytes` to an output, by what holds its name:
// - "-": standard output, in one stream;
// - a character device, a FIFO or a socket, or a link that leads to one: opened (a socket
//   connected) and written into in one stream, nothing replaced;
// - a link to the file standard output or standard error is open on (/dev/stdout, when it is
//   redirected to a file): written into that stream, the link left as it is;
// - a folder, or a link to one, and a block device: refused;
// - a plain file, a link to one, a dangling link or nothing: written to a hidden file beside it,
//   flushed to disk and renamed over it (os/atomic_file.h), so that it is either the old
//   file or the whole new one and a link is replaced, never written through. Without
//   rules.replace an existing one, a link included, is left alone (kExists).
// On a failure `error` says why and nothing is left behind.
IoResult WriteOutput(const std::string& path, std::span<const uint8_t> bytes, OutputRules rules,
                     std::string& error);

}  // namespace os
