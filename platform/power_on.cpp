// A fresh PC for each test, benchmark or fuzz input.
#include "platform/power_on.h"

#include "platform/console.h"
#include "platform/graph.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/mouse_driver.h"
#include "platform/runtime.h"

namespace pc {

void PowerOn() {
  ResetMachine();
  ResetSegments();
  ClearDriverCallLog();
  InitRuntime();
  InitConsole();
  InitGraphLibrary();
}

}  // namespace pc
