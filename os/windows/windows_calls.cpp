// Names, paths and error codes between the portable os/ code and Windows.
#include "os/windows/windows_calls.h"

#include <fcntl.h>
#include <io.h>
#include <shlobj.h>

#include <cerrno>
#include <memory>

#include "os/file_info.h"

namespace os::windows {
namespace {

// Past this many characters a full path goes under the \\?\ prefix: MAX_PATH less the 12 that
// CreateDirectoryW keeps for an 8.3 name inside the new folder.
constexpr size_t kLongPath = MAX_PATH - 12;
// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

// A text shorter than the start simply compares unequal, since substr stops at the end of the
// text.
bool StartsWith(std::wstring_view text, std::wstring_view start) {
  return text.substr(0, start.size()) == start;
}

}  // namespace

bool Wide(std::string_view utf8, std::wstring& wide) {
  wide.clear();
  if (utf8.empty()) return true;
  const int size = static_cast<int>(utf8.size());
  // The null buffer makes this call only count the UTF-16 units. The length is passed outright, so
  // no terminator is counted: the two bytes C3 A9 give n = 1. Without MB_ERR_INVALID_CHARS bad
  // bytes would be replaced and the name would silently become another.
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (n <= 0) {
    errno = EILSEQ;
    return false;
  }
  wide.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), n);
  return true;
}

std::string Narrow(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  // Counted first, then converted into a string of just that size; a count of 0 gives an empty
  // string and leaves errno alone.
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

// Trailing slashes go so that callers can add "/name", but three characters always stay:
// "C:\Users\" becomes "C:/Users", while "C:\" stays "C:/", as "C:" alone would mean the drive's
// current folder.
std::string PortablePath(std::wstring_view wide) {
  std::string path = Narrow(wide);
  for (char& c : path)
    if (c == '\\') c = '/';
  while (path.size() > 3 && path.back() == '/') path.pop_back();
  return path;
}

std::string KnownFolder(const GUID& folder) {
  wchar_t* path = nullptr;
  std::string known;
  if (SHGetKnownFolderPath(folder, KF_FLAG_DEFAULT, nullptr, &path) == S_OK)
    known = PortablePath(path);
  // The shell's buffer is the caller's to free whether or not the call succeeded; a null pointer
  // does no harm here.
  CoTaskMemFree(path);
  return known;
}

bool SystemName(const std::string& path, std::wstring& name) {
  if (!Wide(path, name)) return false;
  for (wchar_t& c : name)
    if (c == L'/') c = L'\\';
  // Names already under a prefix pass at any length, as a second prefix would spoil them.
  if (name.empty() || StartsWith(name, L"\\\\?\\") || StartsWith(name, L"\\\\.\\")) return true;
  // Short enough as it is (relative names stay relative); GetFullPathNameW only parts the name.
  const DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  // With no buffer the length counts the terminating null. MAX_PATH is 260, so the limit is 248: a
  // full path of 247 characters passes unchanged and one of 248 goes on. A length of 0 goes on
  // too, so that the call below reports the error.
  if (length != 0 && length <= kLongPath) return true;
  std::wstring full(32768, L'\0');
  const DWORD n =
      GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  // On success n leaves out the terminator and is below the buffer's size; a larger n is the size
  // that would have been needed.
  if (n == 0 || n >= full.size()) {
    errno = n == 0 ? ErrnoOf(GetLastError()) : ENAMETOOLONG;
    return false;
  }
  full.resize(n);
  if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\"))
    name = full;
  else if (StartsWith(full, L"\\\\"))
    name = L"\\\\?\\UNC\\" + full.substr(2);
  else
    name = L"\\\\?\\" + full;
  return true;
}

bool IsDevicePath(const std::string& path) {
  if (path.starts_with("\\\\.\\") || path.starts_with("//./")) return true;
  return IsDeviceName(path);
}

int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CANNOT_MAKE:
    case ERROR_DELETE_PENDING:
    case ERROR_PRIVILEGE_NOT_HELD:
      return EACCES;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case kDiskQuotaExceeded:
      return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_FUNCTION:
      return EINVAL;
    case ERROR_NOT_SUPPORTED:
    case ERROR_CALL_NOT_IMPLEMENTED:
      return ENOSYS;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_BUFFER_OVERFLOW:
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_BUSY:
      return EBUSY;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    case ERROR_OPERATION_ABORTED:
      return EINTR;
    case ERROR_NO_UNICODE_TRANSLATION:
      return EILSEQ;
    default:
      // Drive not ready, CRC, read and write faults, a network gone, and whatever else.
      return EIO;
  }
}

int Failed() {
  errno = ErrnoOf(GetLastError());
  return -1;
}

int FailedOn(const std::wstring& name) {
  // Kept before the loop, whose GetFileAttributesW calls may overwrite the last error.
  const DWORD error = GetLastError();
  errno = ErrnoOf(error);
  if (error != ERROR_PATH_NOT_FOUND && error != ERROR_DIRECTORY) return -1;
  // The nearest part of the path that is there tells what stopped it.
  for (size_t cut = name.find_last_of(L"\\/"); cut != std::wstring::npos && cut > 0;
       cut = name.find_last_of(L"\\/", cut - 1)) {
    // For C:\a\b.txt\c\d this tries C:\a\b.txt\c, which is missing, then C:\a\b.txt, a plain file,
    // so errno becomes ENOTDIR. If the nearest existing part is a folder, errno stays as ErrnoOf
    // set it.
    const DWORD attributes = GetFileAttributesW(name.substr(0, cut).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) errno = ENOTDIR;
    break;
  }
  return -1;
}

const SID* ProcessUser() {
  // Worked out once, at the first call, and a failure is kept as well. The SID points into this
  // buffer, which therefore lives as long as the process; callers must not free it.
  static const std::unique_ptr<char[]> user = [] {
    std::unique_ptr<char[]> buffer;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return buffer;
    DWORD size = 0;
    // This call is meant to fail: it only tells the size, which varies with the length of the SID.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    buffer.reset(new char[size > 0 ? size : 1]);
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.get(), size, &size))
      buffer.reset();
    CloseHandle(token);
    return buffer;
  }();
  return user ? static_cast<const SID*>(reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid)
              : nullptr;
}

// The descriptor still owns the handle, so close the descriptor and not the handle. A bad
// descriptor gives INVALID_HANDLE_VALUE.
HANDLE HandleOf(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

int DescriptorOf(HANDLE handle) {
  // Binary mode keeps the C library from translating line ends or stopping at Ctrl+Z.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd < 0) {
    const int error = errno != 0 ? errno : EMFILE;
    CloseHandle(handle);
    errno = error;
  }
  return fd;
}

}  // namespace os::windows
