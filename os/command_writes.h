// The two ways of writing a command line's output that both systems' WriteOutput take, once for
// both: into an open stream, and a file replaced whole.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "os/command_files.h"
#include "os/file_calls.h"

namespace os {

// "cannot write: " and the system's words for an errno value: how a failed write is told.
std::string CannotWrite(int error);
// Writes into an open file in one stream; one the tool `opened` is checked (a file or folder put
// in its name between the look and the open is refused) and closed. `binary` refuses a terminal.
IoResult WriteInto(Fd fd, bool opened, std::span<const uint8_t> bytes, bool binary,
                   std::string& error);
// Writes a file whole through a hidden file beside it (os/atomic_file.h); without `replace` an
// existing one, a link included, is left alone (kExists).
IoResult ReplaceFile(const std::string& path, std::span<const uint8_t> bytes, bool replace,
                     std::string& error);

}  // namespace os
