// The user's folders as the XDG base directory and user directory rules name them (on Windows:
// the known folders): where settings live and where pictures go.
#pragma once

#include <string>

namespace os {

// The folder for the user's settings: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config (on Windows %APPDATA%, the Roaming AppData folder); empty when neither can be
// told.
std::string ConfigHome();

// The program's own settings folder: ConfigHome()/quardovin (on Windows %APPDATA%/Quardovin);
// empty when there is none.
std::string SettingsFolder();

// The user's pictures folder when it exists: $XDG_PICTURES_DIR, or else the XDG_PICTURES_DIR
// line of ConfigHome()/user-dirs.dirs (where the desktop keeps it); on Windows the Pictures known
// folder. Empty when none names an existing folder.
std::string PicturesFolder();

// The folder a line of user-dirs.dirs names for XDG_PICTURES_DIR ("$HOME/..." or an absolute
// path, in double quotes), with $HOME replaced by `home`; empty when the text has no such line.
// The XDG desktop's alone: not on Windows.
std::string PicturesFolderIn(const std::string& userDirs, const std::string& home);

}  // namespace os
