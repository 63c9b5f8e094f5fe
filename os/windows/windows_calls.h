// What the Windows side of os/ shares: names in UTF-16 as Windows takes them, long paths, the
// reserved device names, and Windows' error codes as errno values.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace os::windows {

// Every sharing: a file opened by os/ never keeps another program from it.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// UTF-8 as UTF-16; false (errno EILSEQ) for bytes that are no UTF-8.
bool Wide(std::string_view utf8, std::wstring& wide);
// UTF-16 as UTF-8 (a lone surrogate becomes U+FFFD).
std::string Narrow(std::wstring_view wide);
// A folder Windows names, with "/" between its parts as the portable code joins them.
std::string PortablePath(std::wstring_view wide);

// A folder Windows knows (FOLDERID_...), "/" between its parts; empty when it has none.
std::string KnownFolder(const GUID& folder);

// A path as the W calls take it: UTF-16, backslashes, and a long one made absolute under
// the \\?\ prefix, past MAX_PATH. False with errno set.
bool SystemName(const std::string& path, std::wstring& name);

// A path that names a device rather than a file: a reserved name in any folder, or a \\.\ path.
bool IsDevicePath(const std::string& path);

// The errno value for a Windows error code.
int ErrnoOf(DWORD error);
// Sets errno from GetLastError() and gives -1, as a failing POSIX call does.
int Failed();
// The same for a call on a name: a path that is not found because a plain file stands where a
// folder of it should is ENOTDIR, as POSIX tells it.
int FailedOn(const std::wstring& name);

// The user the process runs as (its token's); null when it cannot be told.
const SID* ProcessUser();

// The handle of a file the os/ calls opened (a C library descriptor over a Windows handle).
HANDLE HandleOf(int fd);
// A descriptor for a handle, which it then owns; -1 with errno set (and the handle closed).
int DescriptorOf(HANDLE handle);

}  // namespace os::windows
