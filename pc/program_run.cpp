// The program's run on a host, and its end caught: the only places the PC turns the program's
// end into an exit code.
#include "pc/current_host.h"
#include "pc/far_address.h"
#include "pc/host.h"
#include "pc/runtime.h"

namespace pc {
namespace {

// The host in place while the program runs, and none after, however the run ends.
class HostInPlace {
 public:
  explicit HostInPlace(Host& host) { SetHost(&host); }
  ~HostInPlace() { SetHost(nullptr); }
  HostInPlace(const HostInPlace&) = delete;
  HostInPlace& operator=(const HostInPlace&) = delete;
};

}  // namespace

int RunProgramOn(Host& host, const std::function<void()>& program, MachineParts parts) {
  ResetMachine();
  ResetSegments();
  TheMachine().mouse.installed = parts.mouse;
  TheMachine().hasGraphicsAdapter = parts.graphicsAdapter;
  const HostInPlace inPlace(host);
#if defined(__cpp_exceptions)
  try {
    program();
  } catch (const ProgramEnded& end) {
    return end.code;
  }
#else
  program();       // an end by Halt comes back only through the host's end (SetProgramEnd)
#endif
  return 0;
}

int CloseInPlace() {
#if defined(__cpp_exceptions)
  try {
    RequestClose();
  } catch (const ProgramEnded& end) {
    return end.code;
  }
#else
  RequestClose();  // its Halt ends through the host's end (SetProgramEnd)
#endif
}

}  // namespace pc
