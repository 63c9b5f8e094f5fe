// The process and its surroundings over POSIX.
#include "os/process.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "os/current_folder.h"
#include "os/home_folder.h"
#include "os/local_time.h"
#include "os/process_lock.h"
#include "os/standard_streams.h"

namespace os {

const Fd kStandardInput = STDIN_FILENO;
const Fd kStandardOutput = STDOUT_FILENO;
const Fd kStandardError = STDERR_FILENO;

long ProcessId() {
  return static_cast<long>(::getpid());
}

// Signal 0 sends nothing and only asks whether the process exists. The number is narrowed to
// pid_t, so callers must keep it within MaxProcessId(): with a 32-bit pid_t, 4294967297 would ask
// about process 1.
bool ProcessRuns(long pid) {
  // A process of another user answers EPERM: it runs.
  return pid == ProcessId() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// The lock belongs to this opening of the file and lasts until its descriptor is closed, so a
// second opening is refused even within one process. Unless the lock is taken, `fd` ends as
// kNoFile and errno holds the reason, kept across the close.
Locked LockFile(const std::string& path, bool make, Fd& fd) {
  // Non-blocking, so that a FIFO put in its place opens at once, and is then refused.
  fd = ::open(path.c_str(),
              O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | (make ? O_CREAT : 0), 0600);
  if (fd < 0) {
    fd = kNoFile;
    return Locked::kFailed;
  }
  struct stat st;
  int error = 0;
  if (::fstat(fd, &st) != 0)
    error = errno;
  else if (!S_ISREG(st.st_mode))
    error = EINVAL;
  else if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    error = errno;
  if (error == 0) return Locked::kTaken;
  ::close(fd);
  fd = kNoFile;
  errno = error;
  return error == EWOULDBLOCK ? Locked::kHeld : Locked::kFailed;
}

// Closing the descriptor is what gives the lock up; the file itself stays. errno is kept, so this
// can run while a failure is being reported.
void Unlock(Fd fd) {
  const int error = errno;
  if (fd != kNoFile) ::close(fd);
  errno = error;
}

long MaxProcessId() {
  return std::numeric_limits<pid_t>::max();
}

std::string MachineName() {
  // The last byte is never offered to gethostname, so a name cut to fit still ends in a zero.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return home;
  if (const passwd* user = ::getpwuid(::getuid());
      user != nullptr && user->pw_dir != nullptr && user->pw_dir[0] == '/')
    return user->pw_dir;
  return "";
}

// Only makes the name, not the folder. TMPDIR "/var/tmp/" gives "/var/tmp/quardovin-1000" for user
// 1000, and "/" gives "/quardovin-1000" without a doubled slash.
std::string UsersTemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return (base == "/" ? "" : base) + "/quardovin-" + std::to_string(::getuid());
}

std::string CurrentFolder() {
  char* path = ::getcwd(nullptr, 0);
  if (path == nullptr) return "";
  std::string folder = path;
  std::free(path);
  return folder;
}

std::FILE* TemporaryStream() {
  return std::tmpfile();
}

bool LocalTime(std::time_t when, std::tm& local) {
  return ::localtime_r(&when, &local) != nullptr;
}

bool ChangeFolder(const std::string& path) {
  return ::chdir(path.c_str()) == 0;
}

// A descriptor rather than a path, so the way back still works after the folder is renamed.
Fd HoldCurrentFolder() {
  return ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Uses `held` up whether or not the change succeeds; errno still tells why fchdir failed.
bool ReturnToFolder(Fd held) {
  const bool back = ::fchdir(held) == 0;
  ReleaseFolder(held);
  return back;
}

void ReleaseFolder(Fd held) {
  const int error = errno;
  ::close(held);
  errno = error;
}

bool ReadyStandardStreams() {
  return true;  // a terminal's, a file's or the desktop's log: they lead somewhere
}

Fd DivertStandardError(Fd file) {
  const int held = ::dup(STDERR_FILENO);
  if (held < 0) return kNoFile;
  // Text still buffered belongs to the old destination, so it must leave before the descriptor is
  // switched.
  std::fflush(stderr);
  ::dup2(file, STDERR_FILENO);
  return held;
}

void RestoreStandardError(Fd held) {
  std::fflush(stderr);
  ::dup2(held, STDERR_FILENO);
  ::close(held);
}

bool IsTerminal(Fd fd) {
  return ::isatty(fd) != 0;
}

// Runs no destructors or exit handlers and leaves stdio buffers unflushed.
void EndProcessNow(int code) {
  ::_exit(code);
}

}  // namespace os
