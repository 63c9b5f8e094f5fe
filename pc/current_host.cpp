// The current host; without one, output goes to the process's standard output and polls return.
#include "pc/current_host.h"

#include <cstdio>

#include "pc/start_values.h"

namespace pc {
namespace {
class NullHost final : public Host {
 public:
  void Pump(Machine&, const Poll&) override {}
  void WriteOutput(std::string_view bytes) override {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
  }
};
NullHost nullHost;
// The host in use; null means the null host.
Host* currentHost = nullptr;
PC_START_VALUES(nullHost, currentHost);
}  // namespace

void SetHost(Host* host) {
  currentHost = host;
}
Host& CurrentHost() {
  return currentHost != nullptr ? *currentHost : nullHost;
}

}  // namespace pc
