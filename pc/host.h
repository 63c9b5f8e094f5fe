// The narrow interface between the machine and the world outside it (a window, a test script).
// Drawing never shows until a host presents; a host presents only what changed.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/machine.h"
#include "pc/registers.h"

namespace pc {

// What the program waits for when it polls: a key (a key read or test) or the mouse (int 33h
// function 3). What it takes of the other kind then is nothing it will read now: the editor reads
// no keys, the menu no mouse.
enum class Awaited : uint8_t { kKey, kMouse };

// A poll of the program's that found nothing pending.
struct Poll {
  // The program can do nothing until a key arrives; a host may then sleep until its next event.
  // A polling host should still not spin: it may wait briefly for an event, since nothing can
  // change without one.
  bool blocking = false;
  Awaited awaited = Awaited::kKey;
};

class Host {
 public:
  virtual ~Host() = default;

  // The program polls for input and nothing is pending. The host takes new events into
  // `machine` and presents what changed.
  virtual void Pump(Machine& machine, const Poll& poll) = 0;

  // Bytes the program writes to its standard output (run-time reports, the graphics guard).
  virtual void WriteOutput(std::string_view bytes) = 0;

  // The mouse driver has handled a call: the registers it was given and those it returns.
  virtual void DriverCalled(const Registers& in, const Registers& out) {
    static_cast<void>(in);
    static_cast<void>(out);
  }
};

// The host the machine talks to; there is always one while the program runs.
void SetHost(Host* host);
Host& CurrentHost();

}  // namespace pc
