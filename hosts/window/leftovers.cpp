// The start's clean-up: the folders the program writes in, swept for stale temporaries, and the
// journals left behind.
#include "hosts/window/leftovers.h"

#include <algorithm>

#include "hosts/window/journal.h"
#include "hosts/window/window_settings.h"
#include "os/file_info.h"
#include "os/rescue_files.h"
#include "os/stale_files.h"
#include "os/user_folders.h"
#include "pc/host.h"

namespace pc {

std::vector<std::string> FoldersWrittenIn(const std::string& journalFolder) {
  std::vector<std::string> folders{SystemPath("cars")};
  for (const os::RescuePlace& place : os::RescuePlaces()) folders.push_back(place.folder);
  if (const std::string settings = WindowSettingsPath(); !settings.empty())
    folders.push_back(settings.substr(0, settings.find_last_of('/')));
  folders.push_back(journalFolder);
  // Screenshots (the working folder when there is none): the desktop's user-dirs.dirs names it,
  // read only when it is a plain file, so that nothing else there can hold up the start.
  const std::string config = os::ConfigHome();
  const os::Kind userDirs =
      config.empty() ? os::Kind::kMissing : os::Look(config + "/user-dirs.dirs").kind;
  if (userDirs == os::Kind::kFile || userDirs == os::Kind::kMissing)
    folders.push_back(os::PicturesFolder());
  folders.erase(std::remove(folders.begin(), folders.end(), std::string()), folders.end());
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  return folders;
}

std::vector<std::string> TidyAtStart(const std::string& journalFolder) {
  for (const std::string& folder : FoldersWrittenIn(journalFolder))
    os::RemoveStaleHiddenFiles(folder);
  return RescueLeftJournals(journalFolder);
}

}  // namespace pc
