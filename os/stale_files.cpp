// The clean-up of hidden files whose process is gone, by name, machine, owner and a look for
// the process.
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

// Splits off the part after the last dash; false when there is no dash.
bool LastPart(std::string_view& text, std::string_view& part) {
  const auto dash = text.rfind('-');
  if (dash == std::string_view::npos) return false;
  part = text.substr(dash + 1);
  text = text.substr(0, dash);
  return true;
}

}  // namespace

HiddenFileMaker HiddenFileMakerOf(std::string_view name) {
  if (!name.starts_with(kHiddenPrefix)) return {};
  name.remove_prefix(kHiddenPrefix.size());
  // The kind follows the last dot: neither the count nor the process has one.
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string_view kind = name.substr(dot + 1);
  if (kind != "tmp" && kind != "probe") return {};
  name = name.substr(0, dot);
  // From the right, as a machine's name may hold dashes: the count, the process, the machine.
  std::string_view countPart, pidPart;
  long count = 0, pid = 0;
  if (!LastPart(name, countPart) || !Number(countPart, count)) return {};
  if (!LastPart(name, pidPart)) {
    pidPart = name;  // an older name: no machine
    name = {};
  } else if (name.empty() || MachineTagOf(name) != name) {
    return {};
  }
  if (!Number(pidPart, pid) || pid > MaxProcessId()) return {};
  return {std::string(name), pid};
}

int RemoveStaleHiddenFiles(const std::string& folder) {
  std::vector<std::string> names;
  if (!ListFolder(folder, names)) return 0;
  const std::string here = MachineTag();
  int removed = 0;
  for (const std::string& name : names) {
    const HiddenFileMaker maker = HiddenFileMakerOf(name);
    if (maker.pid == 0 || (!maker.machine.empty() && maker.machine != here)) continue;
    const std::string path = folder.empty() ? name : folder + "/" + name;
    const FileInfo file = LookAtName(path);
    if (file.kind != Kind::kFile || !file.ours || ProcessRuns(maker.pid)) continue;
    removed += Remove(path) == 0 ? 1 : 0;
  }
  return removed;
}

}  // namespace os
