// The process's current folder: what it is, changing it, and holding it to come back to.
#pragma once

#include <string>

#include "os/file_calls.h"

namespace os {

// The current folder as an absolute path; empty with errno set when it cannot be told (it was
// removed).
std::string CurrentFolder();
// Makes `path` the current folder; false with errno set.
bool ChangeFolder(const std::string& path);
// The current folder held open, to come back to whatever its name becomes; kNoFile with errno
// set when it cannot be.
Fd HoldCurrentFolder();
// Makes a held folder current again and lets it go; false with errno set.
bool ReturnToFolder(Fd held);
// Lets a held folder go.
void ReleaseFolder(Fd held);

}  // namespace os
