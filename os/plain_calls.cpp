// The file calls of the shipped programs: each one the system's own call, uncounted.
#include "os/file_calls.h"
#include "os/system_calls.h"

namespace os {

// Forwards each call of os/file_calls.h to its namesake in os::system with the same arguments, and
// hands the result back untouched. os/file_faults.cpp defines the same functions, so a program
// links one of the two files, not both.
Fd Open(const std::string& path, Access access) {
  return system::Open(path, access);
}
Fd OpenStream(const std::string& path) {
  return system::OpenStream(path);
}
Fd CreateNew(const std::string& path) {
  return system::CreateNew(path);
}
// A short count goes back to the caller as it is; ReadUpTo loops until it has enough.
long Read(Fd fd, void* buffer, size_t count) {
  return system::Read(fd, buffer, count);
}
long Write(Fd fd, const void* buffer, size_t count) {
  return system::Write(fd, buffer, count);
}
int Flush(Fd fd) {
  return system::Flush(fd);
}
int Close(Fd fd) {
  return system::Close(fd);
}
int Rename(const std::string& from, const std::string& to) {
  return system::Rename(from, to);
}
int RenameNoReplace(const std::string& from, const std::string& to) {
  return system::RenameNoReplace(from, to);
}
int Link(const std::string& from, const std::string& to) {
  return system::Link(from, to);
}
int MakeFolder(const std::string& path, FolderFor who) {
  return system::MakeFolder(path, who);
}
int Remove(const std::string& path) {
  return system::Remove(path);
}
bool ListFolder(const std::string& path, std::vector<std::string>& names) {
  return system::ListFolder(path, names);
}
// Adds no retry of its own: WriteJournalFile repeats the flush on EINTR.
int FlushFolder(const std::string& path) {
  return system::FlushFolder(path);
}

}  // namespace os
