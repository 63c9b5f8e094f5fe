// Small files read for the program itself: read only when a plain file of at most the limit,
// never waiting on a FIFO or a device, whatever the name leads to.
#include "os/small_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "os/file_faults.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using os::SmallFile;

class SmallFileTest : public ::testing::Test {
 protected:
  void SetUp() override { os::faults::Reset(); }
  void TearDown() override { os::faults::Reset(); }
  test::TempFolder folder;
};

TEST_F(SmallFileTest, OnlyAPlainFileWithinTheLimitIsRead) {
  constexpr size_t kLimit = 16;
  const std::string sixteen(kLimit, 'x');
  test::WriteFileBytes(folder / "small", {'a', 'b', '\n'});
  test::WriteFileBytes(folder / "empty", {});
  test::WriteFileBytes(folder / "limit", std::vector<uint8_t>(sixteen.begin(), sixteen.end()));
  test::WriteFileBytes(folder / "over", std::vector<uint8_t>(kLimit + 1, 'y'));
  fs::create_directory(folder / "folder");
#ifndef _WIN32
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);  // no writer: an open for reading waits
  fs::create_symlink(folder / "small", folder / "link");
  fs::create_symlink("/dev/zero", folder / "zero");  // endless bytes
  fs::create_symlink(folder / "fifo", folder / "fifo-link");
  fs::create_symlink(folder / "nowhere", folder / "dangling");
#endif
  const struct {
    const char* name;
    SmallFile want;
    std::string bytes;
  } cases[] = {
      {"small", SmallFile::kRead, "ab\n"},
      {"empty", SmallFile::kRead, ""},
      {"limit", SmallFile::kRead, sixteen},
      {"over", SmallFile::kTooLarge, ""},
      {"missing", SmallFile::kMissing, ""},
      {"small/below", SmallFile::kMissing, ""},  // a file where a folder would be
      {"no-folder/file", SmallFile::kMissing, ""},
      {"folder", SmallFile::kNotAFile, ""},
#ifndef _WIN32
      {"link", SmallFile::kRead, "ab\n"},
      {"dangling", SmallFile::kMissing, ""},
      {"fifo", SmallFile::kNotAFile, ""},
      {"fifo-link", SmallFile::kNotAFile, ""},
      {"zero", SmallFile::kNotAFile, ""},
#else
      // Windows' devices are in every folder: opening one would wait on the console.
      {"CON", SmallFile::kNotAFile, ""},
      {"nul.txt", SmallFile::kNotAFile, ""},
#endif
  };
  for (const auto& c : cases) {
    std::string bytes = "left from before";
    EXPECT_EQ(os::ReadSmallFile((folder / c.name).string(), kLimit, bytes), c.want) << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
  }
  std::string bytes;
#ifdef _WIN32
  EXPECT_EQ(os::ReadSmallFile("NUL", kLimit, bytes), SmallFile::kNotAFile);
#else
  EXPECT_EQ(os::ReadSmallFile("/dev/null", kLimit, bytes), SmallFile::kNotAFile);
#endif
}

TEST_F(SmallFileTest, AnOpenOrReadThatFailsIsAFailureWithItsReason) {
  test::WriteFileBytes(folder / "file", {'a'});
  const std::string path = (folder / "file").string();
  for (const os::Call call : {os::Call::kOpen, os::Call::kRead}) {
    os::faults::Reset();
    os::faults::FailNextCall(call, call == os::Call::kOpen ? EACCES : EIO);
    std::string bytes;
    EXPECT_EQ(os::ReadSmallFile(path, 100, bytes), SmallFile::kFailed) << os::CallName(call);
    EXPECT_EQ(errno, call == os::Call::kOpen ? EACCES : EIO);
    EXPECT_EQ(bytes, "");
  }
  // What is opened is let go: open, the reads to the end, close; what is not a plain file by its
  // look is never opened.
  const struct {
    const char* name;
    int calls;
  } opened[] = {{"file", 4}, {".", 0}};
  for (const auto& c : opened) {
    os::faults::Reset();
    std::string bytes;
    os::ReadSmallFile((folder / c.name).string(), 100, bytes);
    EXPECT_EQ(os::faults::CallCount(), c.calls) << c.name;
  }
}

// What the name holds changes between the look and the reading: only the file looked at is read,
// and never past the limit.
TEST_F(SmallFileTest, AFileSwappedOrGrownAfterTheLookIsNotTaken) {
  constexpr size_t kLimit = 16;
  const std::string path = (folder / "file").string();
  const struct {
    const char* what;
    int call;  // the call of the reading before which the disk changes: 1 the open, 2 a read
    std::function<void()> change;
    SmallFile want;
  } cases[] = {
      {"another file put in its place", 1,
       [&] {
         test::WriteFileBytes(folder / "other", {'o', 't', 'h', 'e', 'r'});
         fs::rename(folder / "other", path);
       },
       SmallFile::kNotAFile},
      {"a folder put in its place", 1,
       [&] {
         fs::remove(path);
         fs::create_directory(path);
       },
       SmallFile::kNotAFile},
      {"grown past the limit", 2,
       [&] { test::WriteFileBytes(path, std::vector<uint8_t>(kLimit + 5, 'g')); },
       SmallFile::kTooLarge},
      {"grown within the limit", 2,
       [&] { test::WriteFileBytes(path, std::vector<uint8_t>(kLimit, 'g')); }, SmallFile::kRead},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(path);
    test::WriteFileBytes(path, {'a', 'b'});
    os::faults::Reset();
    bool changed = false;
    os::faults::BeforeCall(c.call, [&] {
      c.change();
      changed = true;
    });
    std::string bytes = "left from before";
    EXPECT_EQ(os::ReadSmallFile(path, kLimit, bytes), c.want);
    EXPECT_TRUE(changed);
    EXPECT_EQ(bytes, c.want == SmallFile::kRead ? std::string(kLimit, 'g') : "");
  }
}

TEST(SmallFileTrouble, SaysWhyInAFewWords) {
  EXPECT_EQ(os::SmallFileTrouble(SmallFile::kRead, 10, 0), "");
  EXPECT_EQ(os::SmallFileTrouble(SmallFile::kMissing, 10, ENOENT), "");
  EXPECT_EQ(os::SmallFileTrouble(SmallFile::kNotAFile, 10, 0), "not a plain file");
  EXPECT_EQ(os::SmallFileTrouble(SmallFile::kTooLarge, 4096, 0), "larger than 4096 bytes");
  EXPECT_EQ(os::SmallFileTrouble(SmallFile::kFailed, 10, EACCES), "Permission denied");
}

}  // namespace
