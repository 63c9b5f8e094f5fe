// The clean-up of hidden files whose process is gone, by name, owner and a look for the process.
#include "os/stale_files.h"

#include <charconv>
#include <vector>

#include "os/atomic_file.h"
#include "os/file_calls.h"
#include "os/file_info.h"
#include "os/process.h"

namespace os {
namespace {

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
      (kind != "tmp" && kind != "probe") || pid > MaxProcessId())
    return 0;
  return pid;
}

int RemoveStaleHiddenFiles(const std::string& folder) {
  std::vector<std::string> names;
  if (!ListFolder(folder, names)) return 0;
  int removed = 0;
  for (const std::string& name : names) {
    const long pid = HiddenFileProcess(name);
    if (pid == 0) continue;
    const std::string path = folder + "/" + name;
    const FileInfo file = LookAtName(path);
    if (file.kind != Kind::kFile || !file.ours || ProcessRuns(pid)) continue;
    removed += Remove(path) == 0 ? 1 : 0;
  }
  return removed;
}

}  // namespace os
