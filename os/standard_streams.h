// The process's standard streams: readied for a program of the desktop, standard error set aside
// or sent elsewhere for a while, and whether a stream is a terminal.
#pragma once

#include <cstdio>

#include "os/file_calls.h"

namespace os {

// The process's standard streams.
extern const Fd kStandardInput;
extern const Fd kStandardOutput;
extern const Fd kStandardError;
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

}  // namespace os
