// The program's run on a host.
#include "platform/program_run.h"

#include "platform/runtime.h"

namespace pc {

int RunProgramOn(Host& host, void (*program)()) {
  SetHost(&host);
  int code = 0;
  try {
    program();
  } catch (const ProgramEnded& end) {
    code = end.code;
  }
  SetHost(nullptr);
  return code;
}

}  // namespace pc
