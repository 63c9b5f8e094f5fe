// A fresh PC for each test, benchmark or fuzz input.
#include "pc/power_on.h"

#include "pc/console.h"
#include "pc/graph.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/runtime.h"

namespace pc {

void PowerOn() {
  ResetMachine();
  ResetSegments();
  InitRuntime();
  InitConsole();
  InitGraphLibrary();
}

}  // namespace pc
