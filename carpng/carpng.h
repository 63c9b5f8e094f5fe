// The carpng command line: car files to PNG (export), PNG to car files (import), and a contact
// sheet of a folder of cars (sheet), with their messages and exit codes.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace carpng {

constexpr int kExitSuccess = 0;    // done
constexpr int kExitFileError = 1;  // a file missing, unreadable, malformed, existing or unwritable
constexpr int kExitUsage = 2;      // an unknown command or option, a missing argument, a bad value

// Runs carpng on its arguments (the program name left out). Help and version go to `out`;
// errors and warnings to `err`, one line each. Returns the exit code.
int RunCarpng(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace carpng
