// Paths as the operating system parts them ("/" parts a path everywhere, and on Windows "\" as
// well): a path's folder, whether it is absolute, and how people read it.
#pragma once

#include <string>
#include <string_view>

namespace os {

// The folder part of a path: empty for a name in the current folder, the root itself
// ("/", on Windows "C:\") for a name at a root.
std::string FolderOf(const std::string& path);

// Whether a path is absolute: from "/" on POSIX; from a drive and a separator, or a share
// ("//server/..."), on Windows, where "C:name" and "/name" are not.
bool IsAbsolutePath(std::string_view path);

// A path as people read it on this system: on Windows with "\" between its parts, as
// Explorer and cmd show them; on POSIX as it is.
std::string PathForPeople(std::string_view path);

}  // namespace os
