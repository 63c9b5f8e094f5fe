// The int 33h mouse driver over the machine's mouse hardware, and the drawing of its pointer over
// a presented frame. The host sees every call (Host::DriverCalled); the test host logs them.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/far_address.h"
#include "pc/machine.h"
#include "pc/pointer_image.h"
#include "pc/registers.h"

namespace pc {

// Handles int 33h.
void MouseDriverInterrupt(Registers& regs);

}  // namespace pc
