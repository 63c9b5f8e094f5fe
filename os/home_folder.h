// The two folders of the user's that the system itself names: the home folder, and the program's
// folder for the user in the system's temporary folder.
#pragma once

#include <string>

namespace os {

// The user's home folder: $HOME when it is an absolute path, else the system's entry for the
// user; empty when neither gives one.
std::string HomeFolder();
// A folder of the program's for this user alone inside the system's temporary folder
// ($TMPDIR when it is an absolute path, else /tmp): <that>/quardovin-<user id>. It may not
// exist yet, and may have been made by someone else: check it before using it.
std::string UsersTemporaryFolder();

}  // namespace os
