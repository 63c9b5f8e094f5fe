// The host side of keeping a drawing: where rescued drawings go and how one is written. For
// hosts and tests; the program calls only pc/rescue.h.
//
// A rescued drawing is NAME-YYYYMMDD-HHMMSS.mat (local time; "-2", "-3"... before ".mat" when
// that name is taken) in $XDG_DATA_HOME/quardovin/rescue, or ~/.local/share/quardovin/rescue
// when XDG_DATA_HOME is unset, empty or not an absolute path; on Windows in
// %LOCALAPPDATA%/Quardovin/rescue. It is written as a car file is: a hidden file beside it,
// flushed to disk and renamed into place.
#pragma once

#include <cstdint>
#include <ctime>
#include <span>
#include <string>
#include <string_view>

namespace os {

// The rescue folder for an environment's XDG_DATA_HOME and HOME (null when unset); empty when
// neither gives one.
std::string RescueFolder(const char* dataHome, const char* home);
// The rescue folder of this process's environment (HOME falls back to the user's entry; on
// Windows LOCALAPPDATA to the Local AppData known folder).
std::string RescueFolder();

// Writes `bytes` as a new rescue file for `name` saved at `when` in `folder`, making the folder
// (and those above it) as needed. The file's host path, or empty with errno set.
std::string WriteRescueFile(const std::string& folder, std::string_view name,
                            std::span<const uint8_t> bytes, std::time_t when);

}  // namespace os
