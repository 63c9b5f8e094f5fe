// The file calls over Windows: the W calls on UTF-16 names, every file binary (the bytes as they
// are, never text mode), and the reserved device names never opened as files.
#include "os/system_calls.h"

#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <cerrno>

#include "os/file_info.h"
#include "os/windows/windows_calls.h"

namespace os {

using windows::Failed;
using windows::HandleOf;
using windows::SystemName;

namespace {

using windows::kShareAll;

// Opens a name as CreateFileW does, as a descriptor; -1 with errno set. A reserved device name
// is refused (EACCES) without a call: it would open the device, not a file.
int OpenName(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  if (IsDeviceName(path)) {
    errno = EACCES;
    return -1;
  }
  std::wstring name;
  if (!SystemName(path, name)) return -1;
  const HANDLE handle =
      CreateFileW(name.c_str(), access, share, nullptr, disposition, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return windows::FailedOn(name);
  return windows::DescriptorOf(handle);
}

// Whether a path's last part starts with a dot: a hidden file on POSIX, which Windows is told to
// hide as well (Explorer shows what has no hidden attribute, whatever its name).
bool DotName(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  const size_t start = cut == std::string::npos ? 0 : cut + 1;
  return start < path.size() && path[start] == '.';
}

// A hidden file about to take a name without a dot (a car's, a journal's) is shown first: the
// attribute goes with the file, and a name so given is one the user is meant to see.
void ShowUnderItsNewName(const std::wstring& source, const std::string& from,
                         const std::string& to) {
  if (!DotName(from) || DotName(to)) return;
  const DWORD attributes = GetFileAttributesW(source.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN))
    SetFileAttributesW(source.c_str(), attributes & ~FILE_ATTRIBUTE_HIDDEN);
}

// Refuses a call that would make or remove a file under a reserved device name.
bool RefusedName(const std::string& path) {
  if (!IsDeviceName(path)) return false;
  errno = EACCES;
  return true;
}

// A folder of the user's alone, as POSIX's 0700 makes it: owned by the user, who with the system
// and its administrators (who may take any file anyway) is the only one let in, whatever the
// folder it is made in lets (a shared temporary folder, a drive's root). Null when the user
// cannot be told.
PSECURITY_DESCRIPTOR PrivateFolderDescriptor() {
  static const PSECURITY_DESCRIPTOR descriptor = []() -> PSECURITY_DESCRIPTOR {
    const SID* user = windows::ProcessUser();
    wchar_t* sid = nullptr;
    if (user == nullptr || !ConvertSidToStringSidW(const_cast<SID*>(user), &sid)) return nullptr;
    const std::wstring sddl = std::wstring(L"O:") + sid + L"D:P(A;OICI;FA;;;" + sid +
                              L")(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
    LocalFree(sid);
    PSECURITY_DESCRIPTOR made = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &made,
                                                              nullptr))
      return nullptr;
    return made;  // kept for the process's life
  }();
  return descriptor;
}

}  // namespace

namespace system {

Fd Open(const std::string& path, Access access) {
  const DWORD how = access == Access::kRead    ? GENERIC_READ
                    : access == Access::kWrite ? GENERIC_WRITE
                                               : GENERIC_READ | GENERIC_WRITE;
  // A folder opens for reading, as POSIX lets it, so that its caller can tell what it is.
  return OpenName(path, how, kShareAll, OPEN_EXISTING,
                  access == Access::kRead ? FILE_FLAG_BACKUP_SEMANTICS : FILE_ATTRIBUTE_NORMAL);
}

Fd OpenStream(const std::string& path) {
  std::wstring name;
  if (!SystemName(path, name)) return -1;
  // A device name stays as given: NUL, CON or COM1 open the device in any folder.
  if (IsDeviceName(path) && !windows::Wide(path, name)) return -1;
  const HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Failed();
  return windows::DescriptorOf(handle);
}

Fd CreateNew(const std::string& path) {
  // CREATE_NEW fails on any name that is taken, a link's included: nothing is written through.
  return OpenName(path, GENERIC_WRITE, kShareAll, CREATE_NEW,
                  (DotName(path) ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL) |
                      FILE_FLAG_OPEN_REPARSE_POINT);
}

long Read(Fd fd, void* buffer, size_t count) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  DWORD done = 0;
  const DWORD want = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
  if (!ReadFile(handle, buffer, want, &done, nullptr)) {
    // A pipe whose writer has gone is at its end, as POSIX reads it.
    if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) return 0;
    return Failed();
  }
  return static_cast<long>(done);
}

long Write(Fd fd, const void* buffer, size_t count) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  DWORD done = 0;
  const DWORD want = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
  if (!WriteFile(handle, buffer, want, &done, nullptr)) return Failed();
  return static_cast<long>(done);
}

int Flush(Fd fd) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  return FlushFileBuffers(handle) ? 0 : Failed();
}

int Close(Fd fd) {
  return _close(fd);
}

int Rename(const std::string& from, const std::string& to) {
  if (RefusedName(from) || RefusedName(to)) return -1;
  std::wstring source, target;
  if (!SystemName(from, source) || !SystemName(to, target)) return -1;
  ShowUnderItsNewName(source, from, to);
  // Put in place as one step, and on the disk before the call returns. A file another program
  // has open for a moment (a virus scanner, an indexer, a reader of the journal) cannot be
  // replaced until it lets go: tried again for up to half a second before it is a failure.
  for (int tries = 1;; ++tries) {
    if (MoveFileExW(source.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return 0;
    const DWORD error = GetLastError();
    if (tries == 50 || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED &&
                        error != ERROR_LOCK_VIOLATION))
      break;
    Sleep(10);
  }
  return windows::FailedOn(target);
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (RefusedName(from) || RefusedName(to)) return -1;
  std::wstring source, target;
  if (!SystemName(from, source) || !SystemName(to, target)) return -1;
  ShowUnderItsNewName(source, from, to);
  // Without MOVEFILE_REPLACE_EXISTING a taken name fails the move itself: one step.
  return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)
             ? 0
             : windows::FailedOn(target);
}

int Link(const std::string& from, const std::string& to) {
  if (RefusedName(from) || RefusedName(to)) return -1;
  std::wstring source, target;
  if (!SystemName(from, source) || !SystemName(to, target)) return -1;
  ShowUnderItsNewName(source, from, to);
  return CreateHardLinkW(target.c_str(), source.c_str(), nullptr) ? 0 : Failed();
}

int MakeFolder(const std::string& path, FolderFor who) {
  // A folder for the user alone gets an access list of its own; any other takes what the folder
  // it is made in gives (a user's profile is the user's alone, a drive's root is everyone's).
  if (RefusedName(path)) return -1;
  std::wstring name;
  if (!SystemName(path, name)) return -1;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
  if (who == FolderFor::kOwner) {
    attributes.lpSecurityDescriptor = PrivateFolderDescriptor();
    if (attributes.lpSecurityDescriptor == nullptr) {
      errno = EACCES;  // never a private folder made open to others
      return -1;
    }
  }
  if (CreateDirectoryW(name.c_str(), &attributes)) return 0;
  windows::FailedOn(name);
  // A name that is there is EEXIST whatever else is wrong, as mkdir tells it (a drive's "C:").
  if (GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES) errno = EEXIST;
  return -1;
}

int Remove(const std::string& path) {
  if (RefusedName(path)) return -1;
  std::wstring name;
  if (!SystemName(path, name)) return -1;
  return DeleteFileW(name.c_str()) ? 0 : windows::FailedOn(name);
}

bool ListFolder(const std::string& path, std::vector<std::string>& names) {
  std::wstring folder;
  if (!SystemName(path.empty() ? "." : path, folder)) return false;
  const std::wstring pattern = folder + (folder.back() != L'\\' ? L"\\*" : L"*");
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    // A drive's root has no "." and "..": an empty one finds nothing at all.
    if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;
    windows::FailedOn(pattern);
    return false;
  }
  do {
    const std::wstring_view entry = found.cFileName;
    if (entry != L"." && entry != L"..") names.push_back(windows::Narrow(entry));
  } while (FindNextFileW(search, &found));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    errno = windows::ErrnoOf(error);
    return false;
  }
  return true;
}

int FlushFolder(const std::string& path) {
  std::wstring name;
  if (!SystemName(path.empty() ? "." : path, name)) return -1;
  // Windows flushes a folder only through a handle that may write in it. Where the user may
  // not, nothing was renamed into it by this program either; and a rename here is made with
  // MOVEFILE_WRITE_THROUGH, which returns only once the new name is on the disk.
  HANDLE folder = CreateFileW(name.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    if (GetLastError() != ERROR_ACCESS_DENIED) return windows::FailedOn(name);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return windows::FailedOn(name);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      errno = ENOTDIR;
      return -1;
    }
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION about;
  if (!GetFileInformationByHandle(folder, &about) ||
      !(about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(folder);
    errno = ENOTDIR;
    return -1;
  }
  // A file system that flushes no folder (FAT's answer) has the write-through rename's name.
  const bool flushed = FlushFileBuffers(folder) || GetLastError() == ERROR_INVALID_FUNCTION ||
                       GetLastError() == ERROR_NOT_SUPPORTED;
  const int error = flushed ? 0 : windows::ErrnoOf(GetLastError());
  CloseHandle(folder);
  if (flushed) return 0;
  errno = error;
  return -1;
}

}  // namespace system

}  // namespace os
