// The operating system's own file calls behind os/file_calls.h, made as they are asked: for the
// two ways of making those calls (plainly, or through the tests' fault seam) and nothing else.
#pragma once

#include <string>
#include <vector>

#include "os/file_calls.h"

namespace os::system {

Fd Open(const std::string& path, Access access);
Fd OpenStream(const std::string& path);
Fd CreateNew(const std::string& path);
long Read(Fd fd, void* buffer, size_t count);
long Write(Fd fd, const void* buffer, size_t count);
int Flush(Fd fd);
int Close(Fd fd);
int Rename(const std::string& from, const std::string& to);
int RenameNoReplace(const std::string& from, const std::string& to);
int Link(const std::string& from, const std::string& to);
int MakeFolder(const std::string& path, FolderFor who);
int Remove(const std::string& path);
bool ListFolder(const std::string& path, std::vector<std::string>& names);
int FlushFolder(const std::string& path);

}  // namespace os::system
