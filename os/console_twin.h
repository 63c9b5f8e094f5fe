// A console twin of a program of the desktop (Windows only): a console program that runs the
// program beside it with its own command line and standard streams and waits for it. cmd and
// PowerShell wait for a console program and take its exit code, which they never do for a
// program of the desktop.
#pragma once

#include <string>

namespace os {

// Runs `program` (a file name) from this program's folder with this program's arguments as they
// were given and its standard streams, and waits for it. Ctrl+C, Ctrl+Break and closing the
// console reach it as its window's close. Its exit code; 1 with a line on standard error when it
// cannot be started.
int RunTwin(const std::string& program);

}  // namespace os
