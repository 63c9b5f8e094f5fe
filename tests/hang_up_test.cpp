// A hang-up is held for the window to take as closing, unless SIGHUP is ignored (a start through
// nohup), which it then stays. Each case runs in a child process: it changes the signal mask.
#include "os/hang_up.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

// The exit code of `check` run in a child process (-1 when a signal ended it).
int InChild(const std::function<int()>& check) {
  const pid_t child = fork();
  if (child == 0) _exit(check());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Blocked(int signal) {
  sigset_t mask;
  return pthread_sigmask(SIG_BLOCK, nullptr, &mask) == 0 && sigismember(&mask, signal) == 1;
}

// Written by the watching thread.
int hangUpPipe[2];
void OnHangUp() {
  const char byte = 'h';
  if (write(hangUpPipe[1], &byte, 1) != 1) _exit(20);
}

TEST(HangUp, UnderNohupItStaysIgnored) {
  EXPECT_EQ(InChild([] {
              signal(SIGHUP, SIG_IGN);
              if (os::HoldHangUps()) return 1;
              if (Blocked(SIGHUP)) return 2;
              struct sigaction now;
              if (sigaction(SIGHUP, nullptr, &now) != 0 || now.sa_handler != SIG_IGN) return 3;
              raise(SIGHUP);  // ignored: the process goes on
              return 0;
            }),
            0);
}

TEST(HangUp, OtherwiseItIsHeldAndTheWatcherHearsIt) {
  EXPECT_EQ(InChild([] {
              signal(SIGHUP, SIG_DFL);
              if (!os::HoldHangUps()) return 1;
              if (!Blocked(SIGHUP)) return 2;
              if (pipe(hangUpPipe) != 0) return 3;
              os::WatchHangUps(OnHangUp);
              kill(getpid(), SIGHUP);  // held: the process goes on, and the watcher hears it
              char byte = 0;
              if (read(hangUpPipe[0], &byte, 1) != 1 || byte != 'h') return 4;
              return 0;
            }),
            0);
}

}  // namespace
