// The file calls and looks over POSIX.
#include "os/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#if __has_include(<linux/fs.h>)
#include <linux/fs.h>
#endif

#include <cerrno>

#include "os/file_info.h"
#include "os/system_paths.h"

namespace os {

namespace system {

// Opens only what exists: nothing is created or cut short. Without O_NONBLOCK, opening a FIFO to
// read would wait for a writer.
Fd Open(const std::string& path, Access access) {
  const int how = access == Access::kRead ? O_RDONLY : access == Access::kWrite ? O_WRONLY : O_RDWR;
  const int fd = ::open(path.c_str(), how | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // Non-blocking was wanted for the opening alone; later reads and writes wait as usual.
  if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// Blocks, unlike Open: a FIFO waits here until someone reads from it.
Fd OpenStream(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

// Fails with EEXIST when the name is taken, even by a dangling link, so an existing file is never
// written over. The umask narrows 0666.
Fd CreateNew(const std::string& path) {
  return ::open(path.c_str(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
}

long Read(Fd fd, void* buffer, size_t count) {
  return ::read(fd, buffer, count);
}

long Write(Fd fd, const void* buffer, size_t count) {
  return ::write(fd, buffer, count);
}

int Flush(Fd fd) {
  return ::fsync(fd);
}

int Close(Fd fd) {
  return ::close(fd);
}

int Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}

// The check and the rename are one step in the kernel, so a file appearing at `to` in between is
// not lost, as it would be with a look followed by Rename. A taken name gives EEXIST.
int RenameNoReplace(const std::string& from, const std::string& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}

int Link(const std::string& from, const std::string& to) {
  return ::link(from.c_str(), to.c_str());
}

// The umask still applies: under 002, kAnyone gives 0775 while the others stay 0700 and 0755. The
// parent folder must exist.
int MakeFolder(const std::string& path, FolderFor who) {
  const mode_t mode = who == FolderFor::kAnyone ? 0777 : who == FolderFor::kOwner ? 0700 : 0755;
  return ::mkdir(path.c_str(), mode);
}

int Remove(const std::string& path) {
  return ::unlink(path.c_str());
}

// Adds to `names` without clearing it, in whatever order the file system gives. An empty path
// means the current folder, as FolderOf returns for a bare name.
bool ListFolder(const std::string& path, std::vector<std::string>& names) {
  DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
  if (dir == nullptr) return false;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return true;
}

// Flushing a file does not by itself make its name lasting; a new or renamed entry needs its
// folder flushed too. errno is that of fsync, not of the close.
int FlushFolder(const std::string& path) {
  const int fd = ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  const int result = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  errno = error;
  return result;
}

}  // namespace system

namespace {

FileInfo InfoOf(int result, const struct stat& st) {
  FileInfo info;
  // After a failed call `st` holds nothing usable, so the default FileInfo is returned before any
  // field is read.
  if (result != 0) return info;
  info.kind = S_ISREG(st.st_mode)    ? Kind::kFile
              : S_ISDIR(st.st_mode)  ? Kind::kFolder
              : S_ISLNK(st.st_mode)  ? Kind::kLink
              : S_ISCHR(st.st_mode)  ? Kind::kCharDevice
              : S_ISBLK(st.st_mode)  ? Kind::kBlockDevice
              : S_ISFIFO(st.st_mode) ? Kind::kFifo
              : S_ISSOCK(st.st_mode) ? Kind::kSocket
                                     : Kind::kOther;
  info.size = st.st_size;
  info.ours = st.st_uid == ::geteuid();
  // No permission bit for group or others: 0600 passes, 0640 does not.
  info.ownerOnly = (st.st_mode & 077) == 0;
  info.modified = static_cast<int64_t>(st.st_mtime);
  info.device = st.st_dev;
  info.node = st.st_ino;
  return info;
}

}  // namespace

// Follows links, so a dangling one gives the default FileInfo here but kLink from LookAtName.
FileInfo Look(const std::string& path) {
  struct stat st;
  const int result = ::stat(path.c_str(), &st);
  return InfoOf(result, st);
}

FileInfo LookAtName(const std::string& path) {
  struct stat st;
  const int result = ::lstat(path.c_str(), &st);
  return InfoOf(result, st);
}

// Tells about the file actually opened, even if its name has since been given to another.
FileInfo LookAtOpen(Fd fd) {
  struct stat st;
  const int result = ::fstat(fd, &st);
  return InfoOf(result, st);
}

bool IsFolder(const std::string& path) {
  return Look(path.empty() ? "." : path).kind == Kind::kFolder;
}

// True for a folder flagged append-only or immutable, where entries cannot be renamed or removed
// whatever the permissions say. A file system that does not tell its flags counts as false, and
// errno is left as it was.
bool KeepsItsNames(const std::string& folder) {
#if defined(FS_IOC_GETFLAGS)
  const int error = errno;
  const int fd = ::open(folder.empty() ? "." : folder.c_str(),
                        O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  int flags = 0;
  const bool told = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (fd >= 0) ::close(fd);
  errno = error;
  return told && (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) != 0;
#else
  (void)folder;
  return false;
#endif
}

// A new entry needs both write and search permission. AT_EACCESS asks for the effective user, as
// opening a file would, instead of the real one.
bool MayAddNames(const std::string& folder) {
  return ::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool IsDeviceName(const std::string&) {
  return false;  // any name can be a file's
}

// "a/b" gives "a", "/b" gives "/" and "b" gives an empty string, which the folder calls here take
// as the current folder.
std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool IsAbsolutePath(std::string_view path) {
  return path.starts_with('/');
}

std::string PathForPeople(std::string_view path) {
  return std::string(path);
}

}  // namespace os
