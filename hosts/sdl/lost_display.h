// The window's display going away (the X server ended, its connection broke), and the user's
// session ending under it (Windows' logoff and shutdown): the program ends as closing its window
// ends it, so a car in the editor is saved, and the process ends there.
#pragma once

#include <string>

namespace pc {

// Makes a lost X11 display end the program as a closed window does. Call once the display is
// open; false where the display is no X11 one (nothing then changes).
bool EndOnLostDisplay();

// What a display lost on the program's thread inside the host's poll throws, out of the display
// library's own call, so that the host can go on without the display: the input the window
// received before still reaches the program, and only then the close.
struct DisplayLost {};

// While one lives, a display lost on the program's thread throws DisplayLost there rather than
// closing at once.
class LostDisplayThrows {
 public:
  LostDisplayThrows();
  ~LostDisplayThrows();
  LostDisplayThrows(const LostDisplayThrows&) = delete;
  LostDisplayThrows& operator=(const LostDisplayThrows&) = delete;

 private:
  bool before_;
};

// The program has ended with `code`: a display lost after it ends the process with that code.
void ProgramEndedWith(int code);

// Runs `end` with the program's exit code when a lost display has closed the program, before the
// process ends there (the host's own end, which RunOnWindow would otherwise do).
void AtLostDisplayEnd(void (*end)(int code));

// The line a lost display writes on standard error: where the car was saved (`saved`, a host
// path; empty when nothing was), or that saving failed (a run-time error `code`).
std::string LostDisplayNote(int code, const std::string& saved);

// What a lost display does: runs the program's close handler as a closed window would, writes
// the line, and ends the process with the program's exit code. No exception leaves it, so it
// may run inside the display library's own calls.
[[noreturn]] void CloseForLostDisplay();

// What the session's end does (os/session_end.h): runs the program's close handler as a closed
// window would and ends the process with the program's exit code, before the system ends it.
// No exception leaves it, so it may run inside the window's message handling.
[[noreturn]] void CloseForSessionEnd();

}  // namespace pc
