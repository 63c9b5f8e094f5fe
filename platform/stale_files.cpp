// The clean-up of hidden files whose process is gone, by name, owner and a look for the process.
#include "platform/stale_files.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <limits>
#include <vector>

#include "platform/atomic_file.h"

namespace pc {
namespace {

// Whether a process of that id runs (as anyone: a process of another user answers EPERM).
bool ProcessRuns(long pid) {
  return pid == ::getpid() || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Digits, read as a positive number; false for anything else.
bool Number(std::string_view digits, long& value) {
  if (digits.empty() || digits.front() == '0') return false;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size() && value > 0;
}

}  // namespace

long HiddenFileProcess(std::string_view name) {
  if (!name.starts_with(kHiddenPrefix)) return 0;
  name.remove_prefix(kHiddenPrefix.size());
  const auto dash = name.find('-');
  const auto dot = name.find('.');
  if (dash == std::string_view::npos || dot == std::string_view::npos || dot < dash) return 0;
  const std::string_view kind = name.substr(dot + 1);
  long pid = 0, count = 0;
  if (!Number(name.substr(0, dash), pid) || !Number(name.substr(dash + 1, dot - dash - 1), count) ||
      (kind != "tmp" && kind != "probe") || pid > std::numeric_limits<pid_t>::max())
    return 0;
  return pid;
}

int RemoveStaleHiddenFiles(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir)) {
    const long pid = HiddenFileProcess(entry->d_name);
    if (pid == 0) continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    if (!ProcessRuns(pid)) stale.push_back(path);
  }
  ::closedir(dir);
  int removed = 0;
  for (const std::string& path : stale) removed += ::unlink(path.c_str()) == 0 ? 1 : 0;
  return removed;
}

}  // namespace pc
