// Running the program on a host: the host in place while the program runs, its end caught.
#pragma once

#include "pc/host.h"

namespace pc {

// Runs `program` on `host` until it ends (Halt, RunError, or a return for 0) and gives its exit
// code; the host is the current one only meanwhile. In a build without exceptions a Halt does not
// come back: the host's end takes it (SetProgramEnd, pc/runtime.h).
int RunProgramOn(Host& host, void (*program)());

}  // namespace pc
