// The display library's I/O error handler, set through the library SDL has loaded (found by
// name, so nothing of it is built in), and the close it runs; the same close at the session's end.
#include "hosts/sdl/lost_display.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "os/loaded_library.h"
#include "os/process.h"
#include "pc/host.h"

namespace pc {
namespace {

// Set once the program has ended: its exit code, for a display lost after that.
int endedWith = -1;
// The thread the program runs on, the one that may run its close handler.
std::thread::id programThread;
// The host's end, run before a lost display ends the process.
void (*hostEnd)(int code) = nullptr;
// Set while the host's poll takes a lost display as DisplayLost (the program's thread only).
bool throwing = false;

// Xlib calls its I/O error handler with the display and ends the process when it returns, so
// this one never returns: it throws out of Xlib's call (whose frames carry unwind tables and hold
// nothing the host uses again), or ends the process. The display is passed as an opaque pointer.
int OnIoError(void*) {
  if (throwing && std::this_thread::get_id() == programThread) {
    throwing = false;  // the host makes no display call again
    throw DisplayLost{};
  }
  CloseForLostDisplay();
}

}  // namespace

bool EndOnLostDisplay() {
  programThread = std::this_thread::get_id();
  // Only a library already loaded (by SDL's X11 video) is looked at.
  using IoErrorHandler = int (*)(void*);
  using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
  auto set =
      reinterpret_cast<SetIoErrorHandler>(os::LoadedSymbol("libX11.so.6", "XSetIOErrorHandler"));
  if (set != nullptr) set(OnIoError);
  return set != nullptr;
}

LostDisplayThrows::LostDisplayThrows() : before_(throwing) {
  throwing = std::this_thread::get_id() == programThread;
}

LostDisplayThrows::~LostDisplayThrows() {
  throwing = before_;
}

void ProgramEndedWith(int code) {
  endedWith = code;
}

void AtLostDisplayEnd(void (*end)(int code)) {
  hostEnd = end;
}

std::string LostDisplayNote(int code, const std::string& saved) {
  if (code != 0) return "quardovin: the display was lost, and saving the car failed\n";
  if (saved.empty()) return "quardovin: the display was lost; there was no car to save\n";
  std::error_code error;
  const std::filesystem::path where = std::filesystem::absolute(saved, error);
  return "quardovin: the display was lost; the car was saved in " +
         (error ? saved : where.string()) + "\n";
}

void CloseForLostDisplay() {
  // Another thread (the hang-up's, waking the window) may meet the loss first: it waits, and the
  // program's thread, whose next call to the display fails as well, closes.
  if (std::this_thread::get_id() != programThread && programThread != std::thread::id())
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  static bool closing = false;  // a second loss while closing ends at once
  if (endedWith >= 0 || closing) {
    std::fflush(nullptr);
    os::EndProcessNow(endedWith >= 0 ? endedWith : 1);
  }
  closing = true;
  const int code = CloseInPlace();
  std::fflush(stdout);
  std::fputs(LostDisplayNote(code, LastCommittedFile()).c_str(), stderr);
  if (hostEnd != nullptr) hostEnd(code);
  std::fflush(nullptr);
  os::EndProcessNow(code);
}

void CloseForSessionEnd() {
  // Ended already (its error box still up), or a second end while closing: end at once.
  static bool closing = false;
  if (endedWith >= 0 || closing) {
    std::fflush(nullptr);
    os::EndProcessNow(endedWith >= 0 ? endedWith : 0);
  }
  closing = true;
  const int code = CloseInPlace();
  std::fflush(nullptr);
  os::EndProcessNow(code);
}

}  // namespace pc
