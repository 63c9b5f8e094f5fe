// The user's folders as the XDG base directory and user directory rules name them (on Windows:
// the known folders): where settings live and where pictures go.
#pragma once

#include <cstddef>
#include <string>

namespace os {

// A folder the environment names (XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_PICTURES_DIR, HOME...),
// by the XDG rule: a value counts only when it is an absolute path; unset, empty or relative, it
// is as if unset (empty). On Windows an absolute path is one with a drive and a separator
// ("C:\...", "C:/...") or a share ("\\server\..."), told with "/" between its parts.
std::string EnvironmentFolder(const char* variable);

// The user's runtime folder, memory that lasts until the user logs out: $XDG_RUNTIME_DIR by the
// XDG rule; empty when it is not set, and always on Windows, which has no such folder.
std::string RuntimeFolder();

// The folder for the user's settings: $XDG_CONFIG_HOME, else $HOME/.config (HOME too counts only
// when absolute); on Windows %APPDATA%, the Roaming AppData folder. Empty when neither can be
// told.
std::string ConfigHome();

// The program's own settings folder: ConfigHome()/quardovin (on Windows %APPDATA%/Quardovin);
// empty when there is none.
std::string SettingsFolder();

// The largest user-dirs.dirs read: the desktop writes a few hundred bytes.
inline constexpr size_t kMaxUserDirsSize = 16384;

// The user's pictures folder when it exists: $XDG_PICTURES_DIR, or else the XDG_PICTURES_DIR
// line of ConfigHome()/user-dirs.dirs (where the desktop keeps it); on Windows the Pictures known
// folder. Empty when none names an existing folder. A user-dirs.dirs that is there but no plain
// file, too large or unreadable is never waited on nor read, and `trouble` (when given) says so
// in one line.
std::string PicturesFolder(std::string* trouble = nullptr);

// The folder a line of user-dirs.dirs names for XDG_PICTURES_DIR ("$HOME/..." or an absolute
// path, in double quotes), with $HOME replaced by `home`; empty when the text has no such line.
// The XDG desktop's alone: not on Windows.
std::string PicturesFolderIn(const std::string& userDirs, const std::string& home);

}  // namespace os
