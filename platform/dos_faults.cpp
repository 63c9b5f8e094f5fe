// The counted host file calls and the tests' seam into them.
#include "platform/dos_faults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace pc {

std::string_view HostCallName(HostCall call) {
  switch (call) {
    case HostCall::kOpen:
      return "open";
    case HostCall::kRead:
      return "read";
    case HostCall::kWrite:
      return "write";
    case HostCall::kFsync:
      return "fsync";
    case HostCall::kClose:
      return "close";
    case HostCall::kRename:
      return "rename";
    case HostCall::kMkdir:
      return "mkdir";
    case HostCall::kUnlink:
      return "unlink";
    case HostCall::kOpendir:
      return "opendir";
  }
  return "?";
}

namespace {

// What the tests asked for; all off in a normal run.
struct Injection {
  int calls = 0;                     // host calls made since the last Reset
  int failAt = 0;                    // the call that fails; 0: none
  int failError = 0;                 // its errno
  std::optional<HostCall> failKind;  // or: the next call of this kind fails
  std::optional<HostCall> failed;    // the kind it hit, once it fired
  int shortenAt = 0;                 // the call that moves fewer bytes; 0: none
  size_t shortenTo = 0;
  int beforeAt = 0;  // the call preceded by `before`; 0: none
  std::function<void()> before;
  int lastOpenFlags = 0;
  std::function<void(HostCall, std::string_view)> watch;  // sees the paths of the calls
};
// Never destroyed: files still open at exit are closed through the counted calls.
Injection& injection = *new Injection;

// Counts a call; true when it is to fail (errno is then set).
bool Fails(HostCall call) {
  const int n = ++injection.calls;
  if (n == injection.beforeAt && injection.before) {
    auto action = std::move(injection.before);
    injection.before = nullptr;
    action();
  }
  if (n == injection.failAt || injection.failKind == call) {
    injection.failAt = 0;
    injection.failKind.reset();
    injection.failed = call;
    errno = injection.failError;
    return true;
  }
  return false;
}

void Watch(HostCall call, const char* path) {
  if (injection.watch) injection.watch(call, path);
}

size_t Limit(size_t count) {
  return injection.calls == injection.shortenAt && count > injection.shortenTo ? injection.shortenTo
                                                                               : count;
}

}  // namespace

namespace faults {

void Reset() {
  injection = Injection{};
}

void FailCall(int n, int error) {
  injection.failAt = injection.calls + n;
  injection.failKind.reset();
  injection.failError = error;
  injection.failed.reset();
}

void FailNextCall(HostCall call, int error) {
  injection.failAt = 0;
  injection.failKind = call;
  injection.failError = error;
  injection.failed.reset();
}

void ShortenCall(int n, size_t bytes) {
  injection.shortenAt = injection.calls + n;
  injection.shortenTo = bytes;
}

void BeforeCall(int n, std::function<void()> action) {
  injection.beforeAt = injection.calls + n;
  injection.before = std::move(action);
}

int CallCount() {
  return injection.calls;
}
std::optional<HostCall> FailedCall() {
  return injection.failed;
}
int LastOpenFlags() {
  return injection.lastOpenFlags;
}
void WatchPaths(std::function<void(HostCall, std::string_view)> watch) {
  injection.watch = std::move(watch);
}

}  // namespace faults

namespace hostcall {

int Open(const char* path, int flags, mode_t mode) {
  Watch(HostCall::kOpen, path);
  if (Fails(HostCall::kOpen)) return -1;
  injection.lastOpenFlags = flags;
  return ::open(path, flags, mode);
}

ssize_t Read(int fd, void* buffer, size_t count) {
  if (Fails(HostCall::kRead)) return -1;
  return ::read(fd, buffer, Limit(count));
}

ssize_t Write(int fd, const void* buffer, size_t count) {
  if (Fails(HostCall::kWrite)) return -1;
  return ::write(fd, buffer, Limit(count));
}

int Fsync(int fd) {
  return Fails(HostCall::kFsync) ? -1 : ::fsync(fd);
}

int Close(int fd) {
  // A close that is made to fail still releases the descriptor, as a failing close does.
  if (Fails(HostCall::kClose)) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return ::close(fd);
}

int Rename(const char* from, const char* to) {
  Watch(HostCall::kRename, from);
  Watch(HostCall::kRename, to);
  return Fails(HostCall::kRename) ? -1 : ::rename(from, to);
}

int Mkdir(const char* path, mode_t mode) {
  Watch(HostCall::kMkdir, path);
  return Fails(HostCall::kMkdir) ? -1 : ::mkdir(path, mode);
}

int Unlink(const char* path) {
  Watch(HostCall::kUnlink, path);
  return Fails(HostCall::kUnlink) ? -1 : ::unlink(path);
}

DIR* Opendir(const char* path) {
  Watch(HostCall::kOpendir, path);
  return Fails(HostCall::kOpendir) ? nullptr : ::opendir(path);
}

}  // namespace hostcall

}  // namespace pc
