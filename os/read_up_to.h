// Reading an open file, a pipe or a terminal to its end, up to a limit: what carpng's standard
// input and named inputs take, on every system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "os/file_calls.h"

namespace os {

// Reads from `fd` onto the end of `bytes` until its end or until `bytes` holds `maxBytes`.
// False with errno set (and `bytes` empty) when a read fails.
bool ReadUpTo(Fd fd, size_t maxBytes, std::vector<uint8_t>& bytes);

}  // namespace os
