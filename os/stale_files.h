// Hidden files a killed process of the program left behind (a save or a folder's probe cut
// short by SIGKILL or a power cut): found by their names and removed once their process is gone.
#pragma once

#include <string>
#include <string_view>

namespace os {

// The process id in the name of one of the program's hidden files (".quardovin-<pid>-<n>.tmp"
// or ".probe", os/atomic_file.h); 0 for any other name.
long HiddenFileProcess(std::string_view name);

// Removes from a host folder every hidden file of the program that is a plain file of this user
// whose process no longer runs. The files of an instance still running, other users' files and
// everything else are left alone. Returns how many went.
int RemoveStaleHiddenFiles(const std::string& folder);

}  // namespace os
