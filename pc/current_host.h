// The host the PC's libraries talk to while the program runs: its polls, its standard output and
// the driver's calls go there.
#pragma once

#include "pc/host.h"

namespace pc {

// The host the machine talks to; without one, output goes to the process's standard output and
// polls return at once.
void SetHost(Host* host);
Host& CurrentHost();

}  // namespace pc
