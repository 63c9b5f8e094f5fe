// What a start tidies of the runs before it that ended unseen (SIGKILL, a crash, a power cut):
// the hidden temporaries their writes left in every folder the program writes in, and their
// journals, made rescue files.
#pragma once

#include <string>
#include <vector>

namespace pc {

// Every folder the program writes in: cars, the places of the rescue chain, the settings'
// folder, the journal's folder and the screenshots' folder (the working folder among them).
std::vector<std::string> FoldersWrittenIn(const std::string& journalFolder);

// Removes the stale hidden files of those folders (os/stale_files.h), then rescues the journals
// left in `journalFolder`; the lines to tell, one for each journal found.
std::vector<std::string> TidyAtStart(const std::string& journalFolder);

}  // namespace pc
