// The atomic-write unit on plain host paths, as any host-side writer calls it: the hidden names,
// a commit over what holds the target's name, and a failure at each step leaving nothing.
#include "os/atomic_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "os/file_faults.h"
#include "os/process.h"
#include "tests/test_support.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override { os::faults::Reset(); }
  void TearDown() override { os::faults::Reset(); }

  // The names in the folder, hidden ones included.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempFolder folder;
  test::InFolder inFolder{folder.path()};
};

TEST_F(AtomicFileTest, HiddenFilesAreNamedByProcessCountAndKind) {
  const std::regex pattern("\\.quardovin-" + std::to_string(os::ProcessId()) + "-([0-9]+)\\.tmp");
  fs::create_directory("sub");
  os::HiddenFile first, second;
  ASSERT_TRUE(os::CreateBeside("sub/TARGET", "tmp", first));
  ASSERT_TRUE(os::CreateBeside("TARGET", "tmp", second));
  std::smatch a, b;
  const std::string firstName = fs::path(first.path).filename().string();
  const std::string secondName = second.path;
  ASSERT_TRUE(std::regex_match(firstName, a, pattern)) << first.path;
  ASSERT_TRUE(std::regex_match(secondName, b, pattern)) << second.path;
  EXPECT_EQ(fs::path(first.path).parent_path(), "sub");
  EXPECT_EQ(std::stoul(b[1]), std::stoul(a[1]) + 1);
  EXPECT_EQ(os::HiddenName("probe").rfind(std::string(os::kHiddenPrefix), 0), 0u);
  EXPECT_TRUE(os::HiddenName("probe").ends_with(".probe"));
  os::Abandon(first);
  os::Abandon(second);
  EXPECT_TRUE(Names() == std::vector<std::string>{"sub"});
  EXPECT_TRUE(fs::is_empty("sub"));
}

TEST_F(AtomicFileTest, CommitPutsTheWholeFileOverWhatHoldsTheName) {
  const Bytes bytes = {1, 2, 3, 4};
  test::WriteFileBytes("ELSEWHERE", {9});
  const struct {
    const char* what;
    void (*make)();
    os::Replace replace;
    bool committed;
  } cases[] = {
      {"nothing", [] {}, os::Replace::kNever, true},
      {"a file", [] { test::WriteFileBytes("TARGET", {7}); }, os::Replace::kAlways, true},
      {"a file, kept", [] { test::WriteFileBytes("TARGET", {7}); }, os::Replace::kNever, false},
#ifndef _WIN32  // no links under wine (tests/README.md)
      {"a link, replaced", [] { fs::create_symlink("ELSEWHERE", "TARGET"); }, os::Replace::kAlways,
       true},
      {"a dangling link, kept", [] { fs::create_symlink("NOWHERE", "TARGET"); },
       os::Replace::kNever, false},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("TARGET");
    c.make();
    const auto type = fs::symlink_status("TARGET").type();
    os::HiddenFile file;
    ASSERT_TRUE(os::CreateBeside("TARGET", "tmp", file));
    ASSERT_TRUE(os::WriteAll(file.fd, bytes));
    errno = 0;
    const os::CommitFailure failed = os::Commit(file, c.replace);
    if (c.committed) {
      EXPECT_EQ(failed, os::CommitFailure::kNone);
      EXPECT_FALSE(fs::is_symlink("TARGET"));
      EXPECT_EQ(test::ReadFileBytes("TARGET"), bytes);
    } else {
      EXPECT_EQ(failed, os::CommitFailure::kRename);
      EXPECT_EQ(errno, EEXIST);
      EXPECT_EQ(fs::symlink_status("TARGET").type(), type);
    }
    EXPECT_EQ(test::ReadFileBytes("ELSEWHERE"), Bytes{9});
    EXPECT_EQ(file.fd, -1);
    EXPECT_TRUE(file.path.empty());
    for (const auto& name : Names()) EXPECT_NE(name.front(), '.') << name;
  }
}

TEST_F(AtomicFileTest, AFailureAtAnyStepKeepsTheTargetAndRemovesTheHiddenFile) {
  const struct {
    os::Call call;
    int error;
    os::CommitFailure failed;  // kNone: os::WriteAll fails
  } cases[] = {
      {os::Call::kWrite, ENOSPC, os::CommitFailure::kNone},
      {os::Call::kFlush, EIO, os::CommitFailure::kFlush},
      {os::Call::kClose, EIO, os::CommitFailure::kClose},
      {os::Call::kRename, EACCES, os::CommitFailure::kRename},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(os::CallName(c.call)));
    test::WriteFileBytes("TARGET", {7});
    os::faults::FailNextCall(c.call, c.error);
    os::HiddenFile file;
    ASSERT_TRUE(os::CreateBeside("TARGET", "tmp", file));
    if (!os::WriteAll(file.fd, Bytes(10, 1))) {
      EXPECT_EQ(c.failed, os::CommitFailure::kNone);
      EXPECT_EQ(errno, c.error);
      os::Abandon(file);
    } else {
      EXPECT_EQ(os::Commit(file), c.failed);
    }
    EXPECT_EQ(errno, c.error) << "the reason survives the clean-up";
    EXPECT_EQ(os::faults::FailedCall(), c.call);
    EXPECT_EQ(test::ReadFileBytes("TARGET"), Bytes{7});
    EXPECT_TRUE(Names() == std::vector<std::string>{"TARGET"});
  }
  // A write that stores nothing is a full disk.
  os::HiddenFile file;
  ASSERT_TRUE(os::CreateBeside("TARGET", "tmp", file));
  os::faults::ShortenCall(1, 0);
  EXPECT_FALSE(os::WriteAll(file.fd, Bytes(3, 1)));
  EXPECT_EQ(errno, ENOSPC);
  os::Abandon(file);
  EXPECT_TRUE(Names() == std::vector<std::string>{"TARGET"});
}

}  // namespace
