// The host file calls of the DOS file services, counted, with a seam through which tests make one
// of them fail (or move fewer bytes, or be preceded by a change to the disk).
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace pc {

enum class HostCall : uint8_t {
  kOpen,
  kRead,
  kWrite,
  kFsync,
  kClose,
  kRename,
  kMkdir,
  kUnlink,
  kOpendir
};
std::string_view HostCallName(HostCall call);

namespace faults {

// Forgets every injection and starts counting host calls again from 0.
void Reset();
// The `n`th host call from now (1: the next one) fails with `error` and is not made.
void FailCall(int n, int error);
// The next host call of one kind fails with `error` and is not made.
void FailNextCall(HostCall call, int error);
// The `n`th host call from now, if it reads or writes, moves at most `bytes` bytes.
void ShortenCall(int n, size_t bytes);
// Runs `action` just before the `n`th host call from now is made.
void BeforeCall(int n, std::function<void()> action);
// Host calls made since the last Reset.
int CallCount();
// The kind of call the failure of FailCall hit; none while it has not fired.
std::optional<HostCall> FailedCall();
// The flags of the last open of a file.
int LastOpenFlags();
// Calls `watch` with the kind and the host path of every call that names one (open, opendir,
// mkdir, unlink, and both names of a rename), before the call is made; null stops watching.
void WatchPaths(std::function<void(HostCall, std::string_view)> watch);

}  // namespace faults

// The host calls themselves, as the POSIX functions of the same names.
namespace hostcall {
int Open(const char* path, int flags, mode_t mode = 0);
ssize_t Read(int fd, void* buffer, size_t count);
ssize_t Write(int fd, const void* buffer, size_t count);
int Fsync(int fd);
int Close(int fd);
int Rename(const char* from, const char* to);
int Mkdir(const char* path, mode_t mode);
int Unlink(const char* path);
DIR* Opendir(const char* path);
}  // namespace hostcall

}  // namespace pc
