// The tests really run under LeakSanitizer: a block lost on purpose is found, both at a check of
// the test process's own and inside a scenario's child, whose end skips the usual check; and what
// a test leaves held by the program's globals is found once the process forgets it at its end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "program/carfile/catalogue.h"
#include "tests/test_support.h"

namespace {

// Allocates a block and forgets it, out of line so that no register keeps its address.
[[gnu::noinline]] void LoseABlock() {
  void* volatile block = std::malloc(4096);
  block = nullptr;
  (void)block;
}

#if defined(__SANITIZE_ADDRESS__)
// Runs `check` in a child whose reports are expected and kept quiet: its exit code, 0 when the
// check held, 1 when not, -1 when the child did not end by itself.
int InQuietChild(const std::function<bool()>& check) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
#endif

TEST(Sanitizers, LeakSanitizerFindsALostBlock) {
#if !defined(__SANITIZE_ADDRESS__)
  FAIL() << "the tests must be built with AddressSanitizer (the debug preset)";
#else
  EXPECT_EQ(InQuietChild([] {
              const bool cleanBefore = __lsan_do_recoverable_leak_check() == 0;
              LoseABlock();
              return cleanBefore && __lsan_do_recoverable_leak_check() != 0;
            }),
            0)
      << "LeakSanitizer did not find a lost block: is ASAN_OPTIONS=detect_leaks=0 set?";
#endif
}

// A catalogue a test scanned and never released is reachable, and no leak, until the process
// forgets what the program keeps after its last test: then the check at its end finds it.
TEST(Sanitizers, ACatalogueATestKeepsIsFoundAtTheProcesssEnd) {
#if !defined(__SANITIZE_ADDRESS__)
  FAIL() << "the tests must be built with AddressSanitizer (the debug preset)";
#else
  test::TempFolder folder;
  std::filesystem::create_directory(folder / "cars");
  test::WriteFileBytes(folder / "cars" / "A.MAT", test::DefaultCarFile());
  EXPECT_EQ(InQuietChild([&] {
              if (chdir(folder.path().c_str()) != 0) return false;
              test::ForgetWhatTheProgramKeeps();
              const bool cleanBefore = __lsan_do_recoverable_leak_check() == 0;
              ScanCatalogue();
              const bool scanned = catalogueCount == 1;
              const bool heldWhileKept = __lsan_do_recoverable_leak_check() == 0;
              test::ForgetWhatTheProgramKeeps();
              return cleanBefore && scanned && heldWhileKept &&
                     __lsan_do_recoverable_leak_check() != 0;
            }),
            0)
      << "a catalogue held only by the program's globals was not found once they were forgotten";
#endif
}

}  // namespace
