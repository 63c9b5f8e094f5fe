// The process and its surroundings over POSIX.
#include "os/process.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "os/current_folder.h"
#include "os/home_folder.h"
#include "os/local_time.h"
#include "os/standard_streams.h"

namespace os {

const Fd kStandardInput = STDIN_FILENO;
const Fd kStandardOutput = STDOUT_FILENO;
const Fd kStandardError = STDERR_FILENO;

long ProcessId() {
  return static_cast<long>(::getpid());
}

bool ProcessRuns(long pid) {
  // A process of another user answers EPERM: it runs.
  return pid == ProcessId() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

long MaxProcessId() {
  return std::numeric_limits<pid_t>::max();
}

std::string MachineName() {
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

Fd HoldCurrentFolder() {
  return ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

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

void EndProcessNow(int code) {
  ::_exit(code);
}

}  // namespace os
