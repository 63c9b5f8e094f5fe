// What a name or an open file is, over Windows: a handle that reads nothing of the file, its
// owner and access list, and the names Windows keeps for devices.
#include "os/file_info.h"

#include <aclapi.h>
#include <windows.h>

#include <cerrno>

#include "os/windows/windows_calls.h"

namespace os {

using windows::HandleOf;
using windows::kShareAll;
using windows::SystemName;

namespace {

// The names Windows keeps for devices, in every folder and with any extension.
bool IsReservedName(std::string_view name) {
  // The name up to its first dot (or a stream's colon), less the spaces Windows drops.
  name = name.substr(0, name.find_first_of(".:"));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  std::string upper(name);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  if (!upper.starts_with("COM") && !upper.starts_with("LPT")) return false;
  const std::string_view number = std::string_view(upper).substr(3);
  // COM1 to COM9, and the superscript digits ¹ ² ³ Windows takes for 1 2 3.
  return (number.size() == 1 && number[0] >= '1' && number[0] <= '9') || number == "\xC2\xB9" ||
         number == "\xC2\xB2" || number == "\xC2\xB3";
}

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

bool IsDeviceName(const std::string& path) {
  if (path.starts_with("\\\\?\\")) return false;  // a name taken literally, never a device
  const size_t cut = path.find_last_of("\\/");
  std::string_view name = path;
  if (cut != std::string::npos)
    name.remove_prefix(cut + 1);
  else if (name.size() >= 2 && name[1] == ':')
    name.remove_prefix(2);  // "C:NUL", on a drive's current folder
  return IsReservedName(name);
}

}  // namespace os
