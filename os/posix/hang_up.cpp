// SIGHUP blocked in every thread and taken by sigwait in one thread of its own, where the host
// may do what a signal handler must not (queue an event).
#include "os/hang_up.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

namespace os {
namespace {
// The signals the watching thread waits for: SIGHUP alone.
sigset_t HangUpSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGHUP);
  return set;
}
}  // namespace

bool HoldHangUps() {
  struct sigaction current;
  if (sigaction(SIGHUP, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return false;
  const sigset_t set = HangUpSet();
  return pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

void WatchHangUps(void (*onHangUp)()) {
  std::thread([onHangUp] {
    const sigset_t set = HangUpSet();
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) == 0) onHangUp();
    }
  }).detach();
}

}  // namespace os
