// Paths as the operating system parts them: a path's folder ("/" parts a path everywhere, and on
// Windows "\" as well).
#pragma once

#include <string>

namespace os {

// The folder part of a path: empty for a name in the current folder, the root itself
// ("/", on Windows "C:\") for a name at a root.
std::string FolderOf(const std::string& path);

}  // namespace os
