// The program's run on a host.
#include "pc/program_run.h"

#include "pc/runtime.h"

namespace pc {

int RunProgramOn(Host& host, void (*program)()) {
  SetHost(&host);
  int code = 0;
#if defined(__cpp_exceptions)
  try {
    program();
  } catch (const ProgramEnded& end) {
    code = end.code;
  }
#else
  program();  // an end by Halt comes back only through the host's end (SetProgramEnd)
#endif
  SetHost(nullptr);
  return code;
}

}  // namespace pc
