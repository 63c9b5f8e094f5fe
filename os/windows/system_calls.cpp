// The file calls and looks over Windows: the W calls on UTF-16 names, every file binary (the
// bytes as they are, never text mode), and the reserved device names never opened as files.
#include "os/system_calls.h"

#include <aclapi.h>
#include <io.h>
#include <sddl.h>
#include <windows.h>

#include <cerrno>
#include <memory>

#include "os/file_info.h"
#include "os/system_paths.h"
#include "os/windows/windows_calls.h"

namespace os {

using windows::Failed;
using windows::HandleOf;
using windows::SystemName;

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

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
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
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
  // Without MOVEFILE_REPLACE_EXISTING a taken name fails the move itself: one step.
  return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)
             ? 0
             : windows::FailedOn(target);
}

int Link(const std::string& from, const std::string& to) {
  if (RefusedName(from) || RefusedName(to)) return -1;
  std::wstring source, target;
  if (!SystemName(from, source) || !SystemName(to, target)) return -1;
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

namespace {

// Whether an access list lets nobody in but the owner, the system and its administrators: every
// entry that allows anything is one of theirs (one for "the owner's rights" too). No list at all
// lets everyone in; an entry of a kind not told apart here counts as letting someone else.
bool OnlyTheOwnerMay(PSID owner, PACL list) {
  if (owner == nullptr || list == nullptr) return false;
  for (DWORD i = 0; i < list->AceCount; ++i) {
    void* entry = nullptr;
    if (!GetAce(list, i, &entry)) return false;
    const ACE_HEADER& header = *static_cast<ACE_HEADER*>(entry);
    if (header.AceFlags & INHERIT_ONLY_ACE) continue;  // for what is made inside, not for it
    if (header.AceType == ACCESS_DENIED_ACE_TYPE) continue;
    if (header.AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
    PSID sid = &static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart;
    if (!EqualSid(sid, owner) && !IsWellKnownSid(sid, WinLocalSystemSid) &&
        !IsWellKnownSid(sid, WinBuiltinAdministratorsSid) &&
        !IsWellKnownSid(sid, WinCreatorOwnerRightsSid))
      return false;
  }
  return true;
}

// Who owns an open file and who else may use it, into `info`.
void LookAtOwner(HANDLE handle, FileInfo& info) {
  PSID owner = nullptr;
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT,
                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                      &list, nullptr, &descriptor) != ERROR_SUCCESS)
    return;
  const SID* user = windows::ProcessUser();
  info.ours = owner != nullptr && user != nullptr && EqualSid(owner, const_cast<SID*>(user));
  info.ownerOnly = OnlyTheOwnerMay(owner, list);
  LocalFree(descriptor);
}

// Windows' file time (100 ns steps since 1601) in seconds since 1970.
int64_t SecondsOf(const FILETIME& time) {
  const uint64_t ticks = (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<int64_t>(ticks / 10000000) - 11644473600;
}

// What an open handle is. `name` says that a link was opened itself, not followed.
FileInfo InfoOfHandle(HANDLE handle, bool name) {
  FileInfo info;
  const DWORD type = GetFileType(handle);
  if (type == FILE_TYPE_CHAR) {
    info.kind = Kind::kCharDevice;
    return info;
  }
  if (type == FILE_TYPE_PIPE) {
    info.kind = Kind::kFifo;
    return info;
  }
  BY_HANDLE_FILE_INFORMATION about;
  if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &about)) {
    info.kind = Kind::kOther;
    return info;
  }
  info.kind = (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::kFolder : Kind::kFile;
  if (name && (about.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    // Symbolic links and junctions are links; other reparse points (cloud files) are files.
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
        (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT))
      info.kind = Kind::kLink;
  }
  info.size =
      static_cast<int64_t>((static_cast<uint64_t>(about.nFileSizeHigh) << 32) | about.nFileSizeLow);
  info.device = about.dwVolumeSerialNumber;
  info.node = (static_cast<uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
  info.modified = SecondsOf(about.ftLastWriteTime);
  LookAtOwner(handle, info);
  return info;
}

// Looks at a path through a handle that reads nothing of the file; `name` looks at a link
// itself. A device's path is told without opening it (which would take a pipe's instance).
FileInfo LookAtPath(const std::string& path, bool name) {
  FileInfo info;
  if (windows::IsDevicePath(path)) {
    info.kind = path.size() > 9 && (path.substr(4, 5) == "pipe\\" || path.substr(4, 5) == "pipe/")
                    ? Kind::kFifo
                    : Kind::kCharDevice;
    return info;
  }
  std::wstring wide;
  if (!SystemName(path.empty() ? "." : path, wide)) return info;
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (name ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  HANDLE handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL, kShareAll, nullptr,
                              OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
    handle = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                         flags, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    info = InfoOfHandle(handle, name);
    CloseHandle(handle);
    return info;
  }
  // Held open by a program that shares nothing (a page file): the attributes still tell.
  const DWORD error = GetLastError();
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    errno = windows::ErrnoOf(error);
    return info;
  }
  info.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? Kind::kFolder : Kind::kFile;
  info.size =
      static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
  info.modified = SecondsOf(data.ftLastWriteTime);
  return info;
}

}  // namespace

FileInfo Look(const std::string& path) {
  return LookAtPath(path, false);
}

FileInfo LookAtName(const std::string& path) {
  return LookAtPath(path, true);
}

FileInfo LookAtOpen(Fd fd) {
  const HANDLE handle = HandleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return {};
  }
  return InfoOfHandle(handle, false);
}

bool IsFolder(const std::string& path) {
  return Look(path.empty() ? "." : path).kind == Kind::kFolder;
}

bool KeepsItsNames(const std::string&) {
  // Windows has no folder that takes names but lets none go (Linux's append-only flag): a file's
  // own right to be deleted overrides its folder's, so no folder can tell; the save's probe
  // finds out.
  return false;
}

bool MayAddNames(const std::string& folder) {
  std::wstring name;
  if (!SystemName(folder.empty() ? "." : folder, name)) return false;
  const HANDLE handle = CreateFileW(name.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES, kShareAll,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    windows::FailedOn(name);
    return false;
  }
  DWORD volume = 0;
  bool may = true;
  int error = 0;
  if (GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, &volume, nullptr, 0) &&
      (volume & FILE_READ_ONLY_VOLUME)) {
    may = false;
    error = EROFS;
  }
  // The folder's access list asked, as the user's token stands, for the right to add a file.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  HANDLE token = nullptr, asUser = nullptr;
  if (may &&
      GetSecurityInfo(
          handle, SE_FILE_OBJECT,
          OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
          nullptr, nullptr, nullptr, nullptr, &descriptor) == ERROR_SUCCESS &&
      OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &token) &&
      DuplicateToken(token, SecurityImpersonation, &asUser)) {
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                            FILE_ALL_ACCESS};
    DWORD wanted = FILE_ADD_FILE;
    MapGenericMask(&wanted, &mapping);
    PRIVILEGE_SET privileges;
    DWORD privilegesSize = sizeof privileges, granted = 0;
    BOOL allowed = FALSE;
    if (AccessCheck(descriptor, asUser, wanted, &mapping, &privileges, &privilegesSize, &granted,
                    &allowed) &&
        !allowed) {
      may = false;
      error = EACCES;
    }
  }
  if (asUser != nullptr) CloseHandle(asUser);
  if (token != nullptr) CloseHandle(token);
  LocalFree(descriptor);
  CloseHandle(handle);
  if (!may) errno = error;
  return may;
}

std::string FolderOf(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  // "C:name" lies in the current folder of drive C.
  const bool drive = path.size() >= 2 && path[1] == ':';
  if (cut == std::string::npos) return drive ? path.substr(0, 2) + "." : std::string();
  if (cut == 0 || (drive && cut == 2)) return path.substr(0, cut + 1);
  return path.substr(0, cut);
}

}  // namespace os
