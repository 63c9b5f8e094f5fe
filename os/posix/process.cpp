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

bool IsTerminal(Fd fd) {
  return ::isatty(fd) != 0;
}

StandardErrorHold::StandardErrorHold() : capture_(std::tmpfile()) {
  if (capture_ == nullptr) return;
  saved_ = ::dup(STDERR_FILENO);
  if (saved_ < 0) return;
  std::fflush(stderr);
  ::dup2(::fileno(capture_), STDERR_FILENO);
}

StandardErrorHold::~StandardErrorHold() {
  End(false);
}

void StandardErrorHold::GiveBack() {
  End(true);
}

void StandardErrorHold::End(bool write) {
  if (saved_ >= 0) {
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = kNoFile;
    if (write) {
      std::rewind(capture_);
      char buffer[512];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, capture_)) > 0)
        std::fwrite(buffer, 1, n, stderr);
    }
  }
  if (capture_ != nullptr) std::fclose(capture_);
  capture_ = nullptr;
}

void EndProcessNow(int code) {
  ::_exit(code);
}

}  // namespace os
