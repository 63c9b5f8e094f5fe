// The tests really run under LeakSanitizer: a block lost on purpose is found, both at a check of
// the test process's own and inside a scenario's child, whose end skips the usual check.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "tests/test_support.h"

namespace {

// Allocates a block and forgets it, out of line so that no register keeps its address.
[[gnu::noinline]] void LoseABlock() {
  void* volatile block = std::malloc(4096);
  block = nullptr;
  (void)block;
}

TEST(Sanitizers, LeakSanitizerFindsALostBlock) {
#if !defined(__SANITIZE_ADDRESS__)
  FAIL() << "the tests must be built with AddressSanitizer (the debug preset)";
#else
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);  // the report is expected; keep it quiet
    dup2(null, STDERR_FILENO);
    const bool cleanBefore = __lsan_do_recoverable_leak_check() == 0;
    LoseABlock();
    const bool foundAfter = __lsan_do_recoverable_leak_check() != 0;
    _exit(cleanBefore && foundAfter ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "LeakSanitizer did not find a lost block: is ASAN_OPTIONS=detect_leaks=0 set?";
#endif
}

}  // namespace
