// Hidden files a killed process of the program left behind (a save or a folder's probe cut
// short by SIGKILL or a power cut): found by their names and removed once their process is gone.
#pragma once

#include <string>
#include <string_view>

namespace os {

// Who made one of the program's hidden files, as its name tells: ".quardovin-<machine>-<pid>-
// <n>.tmp" or ".probe" (os/atomic_file.h), or the older ".quardovin-<pid>-<n>.tmp" that names no
// machine. A pid of 0 for any other name.
struct HiddenFileMaker {
  std::string machine;  // as MachineTag gives it; empty for an older name
  long pid = 0;
};
HiddenFileMaker HiddenFileMakerOf(std::string_view name);

// Removes from a folder every hidden file of the program that is a plain file of this user
// made on this machine (or under an older name, which names no machine) by a process that no
// longer runs. The files of an instance still running, of another machine sharing the folder,
// other users' files and everything else are left alone. Returns how many went.
int RemoveStaleHiddenFiles(const std::string& folder);

}  // namespace os
