// The whole PC back at its power-on state: the machine, its far-address segments, and the
// run-time, console and graphics libraries' own state.
#pragma once

namespace pc {
void PowerOn();
}  // namespace pc
