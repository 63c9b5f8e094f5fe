// The file calls of test and fuzz programs: each one counted, and made to fail, shortened or
// preceded by an action when a test asks for it.
#include "os/file_faults.h"

#include <cerrno>

#include "os/system_calls.h"

namespace os {

std::string_view CallName(Call call) {
  static constexpr std::string_view kNames[] = {"open",
                                                "read",
                                                "write",
                                                "flush",
                                                "close",
                                                "rename",
                                                "rename without replacing",
                                                "link",
                                                "make folder",
                                                "remove",
                                                "list folder",
                                                "flush folder"};
  return kNames[static_cast<size_t>(call)];
}

namespace {

// What the tests asked for; all off in a normal run.
struct Injection {
  int calls = 0;                 // calls made since the last Reset
  int failAt = 0;                // the call that fails; 0: none
  int failError = 0;             // its errno
  std::optional<Call> failKind;  // or: the next call of this kind fails
  std::optional<Call> failed;    // the kind it hit, once it fired
  int shortenAt = 0;             // the call that moves fewer bytes; 0: none
  size_t shortenTo = 0;
  int beforeAt = 0;  // the call preceded by `before`; 0: none
  std::function<void()> before;
  Access lastOpenAccess = Access::kRead;
  std::function<void(Call, std::string_view)> watch;  // sees the paths of the calls
};
// Never destroyed: files still open at exit are closed through the counted calls.
Injection& injection = *new Injection;

// Counts a call; true when it is to fail (errno is then set).
bool Fails(Call call) {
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

void Watch(Call call, const std::string& path) {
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

void FailNextCall(Call call, int error) {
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
std::optional<Call> FailedCall() {
  return injection.failed;
}
Access LastOpenAccess() {
  return injection.lastOpenAccess;
}
void WatchPaths(std::function<void(Call, std::string_view)> watch) {
  injection.watch = std::move(watch);
}

}  // namespace faults

Fd Open(const std::string& path, Access access) {
  Watch(Call::kOpen, path);
  if (Fails(Call::kOpen)) return kNoFile;
  injection.lastOpenAccess = access;
  return system::Open(path, access);
}

Fd OpenStream(const std::string& path) {
  Watch(Call::kOpen, path);
  return Fails(Call::kOpen) ? kNoFile : system::OpenStream(path);
}

Fd CreateNew(const std::string& path) {
  Watch(Call::kOpen, path);
  return Fails(Call::kOpen) ? kNoFile : system::CreateNew(path);
}

long Read(Fd fd, void* buffer, size_t count) {
  if (Fails(Call::kRead)) return -1;
  return system::Read(fd, buffer, Limit(count));
}

long Write(Fd fd, const void* buffer, size_t count) {
  if (Fails(Call::kWrite)) return -1;
  return system::Write(fd, buffer, Limit(count));
}

int Flush(Fd fd) {
  return Fails(Call::kFlush) ? -1 : system::Flush(fd);
}

int Close(Fd fd) {
  // A close that is made to fail still releases the file, as a failing close does.
  if (Fails(Call::kClose)) {
    const int error = errno;
    system::Close(fd);
    errno = error;
    return -1;
  }
  return system::Close(fd);
}

int Rename(const std::string& from, const std::string& to) {
  Watch(Call::kRename, from);
  Watch(Call::kRename, to);
  return Fails(Call::kRename) ? -1 : system::Rename(from, to);
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  Watch(Call::kRenameNoReplace, from);
  Watch(Call::kRenameNoReplace, to);
  return Fails(Call::kRenameNoReplace) ? -1 : system::RenameNoReplace(from, to);
}

int Link(const std::string& from, const std::string& to) {
  Watch(Call::kLink, from);
  Watch(Call::kLink, to);
  return Fails(Call::kLink) ? -1 : system::Link(from, to);
}

int MakeFolder(const std::string& path, FolderFor who) {
  Watch(Call::kMakeFolder, path);
  return Fails(Call::kMakeFolder) ? -1 : system::MakeFolder(path, who);
}

int Remove(const std::string& path) {
  Watch(Call::kRemove, path);
  return Fails(Call::kRemove) ? -1 : system::Remove(path);
}

bool ListFolder(const std::string& path, std::vector<std::string>& names) {
  Watch(Call::kListFolder, path);
  return !Fails(Call::kListFolder) && system::ListFolder(path, names);
}

int FlushFolder(const std::string& path) {
  Watch(Call::kFlushFolder, path);
  return Fails(Call::kFlushFolder) ? -1 : system::FlushFolder(path);
}

}  // namespace os
