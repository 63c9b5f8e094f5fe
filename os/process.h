// The process and its surroundings as the operating system gives them: its number, whether
// another process runs, the machine's name, the user's home, local time, the current folder.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

#include "os/file_calls.h"

namespace os {

// This process's number.
long ProcessId();
// Whether a process of that number runs on this machine (as anyone).
bool ProcessRuns(long pid);
// The largest number a process can have.
long MaxProcessId();
// The name of this machine, as its processes' numbers are told apart by it; empty when the
// system gives none.
std::string MachineName();
// The user's home folder: $HOME when it is an absolute path, else the system's entry for the
// user; empty when neither gives one.
std::string HomeFolder();
// A folder of the program's for this user alone inside the system's temporary folder
// ($TMPDIR when it is an absolute path, else /tmp): <that>/quardovin-<user id>. It may not
// exist yet, and may have been made by someone else: check it before using it.
std::string UsersTemporaryFolder();
// The current folder as an absolute path; empty with errno set when it cannot be told (it was
// removed).
std::string CurrentFolder();
// `when` in the local time zone; false when it cannot be told.
bool LocalTime(std::time_t when, std::tm& local);
// Makes `path` the current folder; false with errno set.
bool ChangeFolder(const std::string& path);
// The current folder held open, to come back to whatever its name becomes; kNoFile with errno
// set when it cannot be.
Fd HoldCurrentFolder();
// Makes a held folder current again and lets it go; false with errno set.
bool ReturnToFolder(Fd held);
// Lets a held folder go.
void ReleaseFolder(Fd held);
// Readies the standard streams of a program of the desktop. On Windows, where they lead nowhere
// (a program of the desktop started from a console), they are opened on the console of the
// process that started it, and standard output takes the program's bytes as they are (it ends
// its own lines with CR LF). False when standard output still leads nowhere (started from
// Explorer or a shortcut): what is written there reaches no one. POSIX: nothing to do; true.
bool ReadyStandardStreams();
// Sends what is written on standard error into an open file instead (its C stream flushed
// first), until RestoreStandardError: the descriptor that keeps where it went, or kNoFile with
// errno set when it cannot be sent.
Fd DivertStandardError(Fd file);
// Sends standard error back where it went before (its C stream flushed first).
void RestoreStandardError(Fd held);
// Whether an open file is a terminal.
bool IsTerminal(Fd fd);
// The process's standard streams.
extern const Fd kStandardInput;
extern const Fd kStandardOutput;
extern const Fd kStandardError;
// A temporary file open for reading and writing, removed once closed; null with errno set when
// none can be made. (On Windows in the user's temporary folder: the C library's tmpfile makes its
// file in the drive's root, where a user may not write.)
std::FILE* TemporaryStream();
// Standard error set aside while a noisy library starts: what is written meanwhile is held in a
// temporary file, then either written after all or dropped. Where it cannot be set aside,
// everything goes to standard error as ever.
class StandardErrorHold {
 public:
  StandardErrorHold();
  ~StandardErrorHold();  // drops what is held unless it was given back
  StandardErrorHold(const StandardErrorHold&) = delete;
  StandardErrorHold& operator=(const StandardErrorHold&) = delete;
  // Ends the hold and writes what was held to standard error.
  void GiveBack();

 private:
  void End(bool write);
  std::FILE* capture_ = nullptr;
  Fd saved_ = kNoFile;
};

// Ends the process at once with `code`: no exit procedure, no destructor runs.
[[noreturn]] void EndProcessNow(int code);

}  // namespace os
