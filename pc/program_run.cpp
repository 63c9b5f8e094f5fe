// The program's run on a host.
#include "pc/program_run.h"

#include "pc/runtime.h"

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
