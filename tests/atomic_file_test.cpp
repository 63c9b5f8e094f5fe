// The atomic-write unit on plain host paths, as any host-side writer calls it: the hidden names,
// a commit over what holds the target's name, and a failure at each step leaving nothing.
#include "os/atomic_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "os/file_faults.h"
#include "os/process.h"
#include "tests/patterns.h"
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

TEST_F(AtomicFileTest, HiddenFilesAreNamedByMachineProcessCountAndKind) {
  // The machine's name as it is, dots and all.
  const std::string pattern = test::Literal(".quardovin-" + os::MachineTag() + "-" +
                                            std::to_string(os::ProcessId()) + "-") +
                              "([0-9]+)\\.tmp";
  fs::create_directory("sub");
  os::HiddenFile first, second;
  ASSERT_TRUE(os::CreateBeside("sub/TARGET", "tmp", first));
  ASSERT_TRUE(os::CreateBeside("TARGET", "tmp", second));
  const auto a = test::FullMatch(fs::path(first.path).filename().string(), pattern);
  const auto b = test::FullMatch(second.path, pattern);
  ASSERT_TRUE(a) << first.path;
  ASSERT_TRUE(b) << second.path;
  EXPECT_EQ(fs::path(first.path).parent_path(), "sub");
  EXPECT_EQ(std::stoul((*b)[1]), std::stoul((*a)[1]) + 1);
  EXPECT_EQ(os::HiddenName("probe").rfind(std::string(os::kHiddenPrefix), 0), 0u);
  EXPECT_TRUE(os::HiddenName("probe").ends_with(".probe"));
  os::Abandon(first);
  os::Abandon(second);
  EXPECT_EQ(Names(), std::vector<std::string>{"sub"});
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

// After the rename the target's folder is flushed, so that what depends on the new file (a
// journal removed after a save) never outlives it; a flush that fails is told, one the file
// system cannot make is not.
TEST_F(AtomicFileTest, TheTargetsFolderIsFlushedAfterTheRename) {
  fs::create_directory("sub");
  const Bytes bytes = {4, 5, 6};
  const struct {
    const char* what;
    int error;  // of the folder's flush; 0: none
    os::Replace replace;
    os::CommitFailure failed;
    bool placed;  // the new file holds the name afterwards
  } cases[] = {
      {"flushed", 0, os::Replace::kAlways, os::CommitFailure::kNone, true},
      {"EIO, the old file replaced", EIO, os::Replace::kAlways, os::CommitFailure::kFlushFolder,
       true},
      {"EIO, a new name given up", EIO, os::Replace::kNever, os::CommitFailure::kFlushFolder,
       false},
      {"a file system that flushes no folder (EINVAL)", EINVAL, os::Replace::kNever,
       os::CommitFailure::kNone, true},
      {"nor knows the call (ENOSYS)", ENOSYS, os::Replace::kNever, os::CommitFailure::kNone, true},
      {"nor the operation (ENOTSUP)", ENOTSUP, os::Replace::kAlways, os::CommitFailure::kNone,
       true},
      {"a folder the user may write in, not open (EACCES)", EACCES, os::Replace::kAlways,
       os::CommitFailure::kNone, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("sub/TARGET");
    if (c.replace == os::Replace::kAlways) test::WriteFileBytes("sub/TARGET", {7});
    os::faults::Reset();
    std::vector<std::string> calls;
    os::faults::WatchPaths([&calls](os::Call call, std::string_view path) {
      calls.push_back(std::string(os::CallName(call)) + " " +
                      (call == os::Call::kOpen ? "" : std::string(path)));
    });
    if (c.error != 0) os::faults::FailNextCall(os::Call::kFlushFolder, c.error);
    os::HiddenFile file;
    ASSERT_TRUE(os::CreateBeside("sub/TARGET", "tmp", file));
    const std::string hidden = file.path;
    ASSERT_TRUE(os::WriteAll(file.fd, bytes));
    EXPECT_EQ(os::Commit(file, c.replace), c.failed);
    if (c.failed != os::CommitFailure::kNone) {
      EXPECT_EQ(errno, c.error);
    }
    const std::string rename =
        c.replace == os::Replace::kAlways ? "rename " : "rename without replacing ";
    std::vector<std::string> want{"open ", rename + hidden, rename + "sub/TARGET",
                                  "flush folder sub"};
    if (!c.placed) want.push_back("remove sub/TARGET");
    EXPECT_EQ(calls, want);
    if (c.placed) {
      EXPECT_EQ(test::ReadFileBytes("sub/TARGET"), bytes);
    } else {
      EXPECT_FALSE(fs::exists("sub/TARGET"));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator("sub"), fs::directory_iterator()),
              c.placed ? 1 : 0);
  }
  os::faults::WatchPaths(nullptr);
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
    EXPECT_EQ(Names(), std::vector<std::string>{"TARGET"});
  }
  // A write that stores nothing is a full disk.
  os::HiddenFile file;
  ASSERT_TRUE(os::CreateBeside("TARGET", "tmp", file));
  os::faults::ShortenCall(1, 0);
  EXPECT_FALSE(os::WriteAll(file.fd, Bytes(3, 1)));
  EXPECT_EQ(errno, ENOSPC);
  os::Abandon(file);
  EXPECT_EQ(Names(), std::vector<std::string>{"TARGET"});
}

// Where the file system cannot rename without replacing in one step (renameat2 answers ENOSYS or
// EINVAL: an old kernel, NFS, some FUSE file systems), a hard link does it: the file still lands
// under a free name, never over a taken one; a taken name the rename itself reports (EEXIST)
// stays a refusal and is not tried again by a link.
TEST_F(AtomicFileTest, ARenameThatCannotRefuseATakenNameFallsBackToALink) {
  const Bytes bytes = {1, 2, 3, 4};
  test::WriteFileBytes("ELSEWHERE", {9});
  const struct {
    const char* what;
    int error;  // what the rename without replacing answers
    void (*make)();
    bool committed;
    bool linked;  // the fallback was tried
  } cases[] = {
      {"no such call, nothing there", ENOSYS, [] {}, true, true},
      {"no such call, a file there", ENOSYS, [] { test::WriteFileBytes("TARGET", {7}); }, false,
       true},
#ifndef _WIN32  // no links under wine (tests/README.md)
      {"no such call, a dangling link there", ENOSYS,
       [] { fs::create_symlink("NOWHERE", "TARGET"); }, false, true},
#endif
      {"not on this file system, nothing there", EINVAL, [] {}, true, true},
#ifndef _WIN32
      {"not on this file system, a link to a file there", EINVAL,
       [] { fs::create_symlink("ELSEWHERE", "TARGET"); }, false, true},
#endif
      {"the name is taken", EEXIST, [] {}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("TARGET");
    c.make();
    const auto type = fs::symlink_status("TARGET").type();
    const Bytes held = test::ReadFileBytes("TARGET");  // through a link, as a reader sees it
    bool linked = false;
    os::faults::WatchPaths(
        [&](os::Call call, std::string_view) { linked |= call == os::Call::kLink; });
    os::HiddenFile file;
    ASSERT_TRUE(os::CreateBeside("TARGET", "tmp", file));
    ASSERT_TRUE(os::WriteAll(file.fd, bytes));
    os::faults::FailNextCall(os::Call::kRenameNoReplace, c.error);
    errno = 0;
    const os::CommitFailure failed = os::Commit(file, os::Replace::kNever);
    os::faults::WatchPaths(nullptr);
    EXPECT_EQ(os::faults::FailedCall(), os::Call::kRenameNoReplace);
    EXPECT_EQ(linked, c.linked);
    if (c.committed) {
      EXPECT_EQ(failed, os::CommitFailure::kNone);
      EXPECT_EQ(test::ReadFileBytes("TARGET"), bytes);
    } else {
      EXPECT_EQ(failed, os::CommitFailure::kRename);
      EXPECT_EQ(errno, EEXIST);
      EXPECT_EQ(fs::symlink_status("TARGET").type(), type);
      EXPECT_EQ(test::ReadFileBytes("TARGET"), held);
    }
    EXPECT_EQ(test::ReadFileBytes("ELSEWHERE"), Bytes{9});
    EXPECT_TRUE(file.path.empty());
    for (const auto& name : Names()) EXPECT_NE(name.front(), '.') << name;
    os::faults::Reset();
  }
}

// A screenshot's or a rescue's numbered names on such a file system: the first free name is
// taken, and one that another writer takes just before the link is left to it.
TEST_F(AtomicFileTest, NumberedNamesWithoutARenameThatRefusesStillNeverReplaceAFile) {
  const Bytes bytes = {5, 6};
  test::WriteFileBytes("shot.png", {1});
  for (int error : {ENOSYS, EINVAL}) {
    SCOPED_TRACE(error);
    fs::remove("shot-2.png");
    fs::remove("shot-3.png");
    // Every rename without replacing answers `error`; shot-2.png is taken just before its link.
    os::faults::WatchPaths([error](os::Call call, std::string_view path) {
      if (call == os::Call::kRenameNoReplace) os::faults::FailNextCall(call, error);
      if (call == os::Call::kLink && path == "shot-2.png") test::WriteFileBytes("shot-2.png", {2});
    });
    std::string path;
    const os::WriteFailure failed = os::WriteUnderNewName("shot", ".png", bytes, 9, path);
    os::faults::WatchPaths(nullptr);
    EXPECT_EQ(failed, os::WriteFailure::kNone);
    EXPECT_EQ(os::faults::FailedCall(), os::Call::kRenameNoReplace);
    EXPECT_EQ(path, "shot-3.png");
    EXPECT_EQ(test::ReadFileBytes("shot.png"), Bytes{1});
    EXPECT_EQ(test::ReadFileBytes("shot-2.png"), Bytes{2});
    EXPECT_EQ(test::ReadFileBytes("shot-3.png"), bytes);
    for (const auto& name : Names()) EXPECT_NE(name.front(), '.') << name;
    os::faults::Reset();
  }
}

}  // namespace
