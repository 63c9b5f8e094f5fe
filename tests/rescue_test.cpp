// A failed save keeps the drawing: the rescue folder, the rescue file, and the whole program
// with its save failing at every host call, the rescue working or failing too.
#include "pc/rescue.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "os/file_faults.h"
#include "os/rescue_files.h"
#include "pc/runtime.h"
#include "tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

TEST(RescueFolder, FollowsTheDataHomeOrTheHomeFolder) {
  struct Case {
    const char* dataHome;
    const char* home;
    std::string want;
  } cases[] = {
      {"/data", "/home/u", "/data/quardovin/rescue"},
      {"/data/", "/home/u", "/data/quardovin/rescue"},
      {nullptr, "/home/u", "/home/u/.local/share/quardovin/rescue"},
      {"", "/home/u", "/home/u/.local/share/quardovin/rescue"},
      // A relative path is no base directory: it is ignored.
      {"data", "/home/u", "/home/u/.local/share/quardovin/rescue"},
      {nullptr, "/", "/.local/share/quardovin/rescue"},
      {nullptr, nullptr, ""},
      {"data", "home", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(os::RescueFolder(c.dataHome, c.home), c.want)
        << (c.dataHome ? c.dataHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

class RescueFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stamps in UTC, so that the test knows them.
    const char* tz = std::getenv("TZ");
    savedTz_ = tz != nullptr ? tz : "";
    hadTz_ = tz != nullptr;
    test::SetEnvironment("TZ", "UTC");
    tzset();
    os::faults::Reset();
  }
  void TearDown() override {
    test::SetEnvironment("TZ", hadTz_ ? savedTz_.c_str() : nullptr);
    tzset();
    os::faults::Reset();
  }
  test::TempFolder folder_;

 private:
  std::string savedTz_;
  bool hadTz_ = false;
};

TEST_F(RescueFileTest, NewFilesBesideEachOtherMadeTheSafeWay) {
  const fs::path rescue = folder_ / "a" / "b" / "rescue";  // none of it there yet
  // Host paths are parted by "/", Windows' as well.
  const std::string folder = rescue.generic_string();
  const Bytes first(450, 7), second(450, 9), third(450, 11);
  const std::time_t when = 86400 + 3600 + 62;  // 1970-01-02 01:01:02 UTC
  EXPECT_EQ(fs::path(os::WriteRescueFile(folder, "CAR1", first, when)),
            rescue / "CAR1-19700102-010102.mat");
  // The same name in the same second: a name of its own, never over the first.
  EXPECT_EQ(fs::path(os::WriteRescueFile(folder, "CAR1", second, when)),
            rescue / "CAR1-19700102-010102-2.mat");
  EXPECT_EQ(fs::path(os::WriteRescueFile(folder, "CAR1", third, when)),
            rescue / "CAR1-19700102-010102-3.mat");
  EXPECT_EQ(test::ReadFileBytes(rescue / "CAR1-19700102-010102.mat"), first);
  EXPECT_EQ(test::ReadFileBytes(rescue / "CAR1-19700102-010102-2.mat"), second);
  EXPECT_EQ(test::ReadFileBytes(rescue / "CAR1-19700102-010102-3.mat"), third);
  EXPECT_EQ(std::distance(fs::directory_iterator(rescue), fs::directory_iterator()), 3)
      << "no hidden file left";
#ifndef _WIN32  // Windows' folders take who may use them from the one they are made in
  struct stat st;
  ASSERT_EQ(stat((folder_ / "a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "folders made private to the user";
#endif
}

TEST_F(RescueFileTest, AFailureAtAnyStepLeavesNothingAndSaysWhy) {
  const fs::path rescue = folder_ / "rescue";
  // A folder that cannot be made: a plain file holds a name on its way.
  test::WriteFileBytes(folder_ / "plain", {1});
  errno = 0;
  EXPECT_EQ(
      os::WriteRescueFile((folder_ / "plain" / "rescue").generic_string(), "CAR", Bytes(450, 1), 0),
      "");
  EXPECT_EQ(errno, ENOTDIR);
  // Each file call of the making and the writing fails in turn: no file, no hidden file (and the
  // folder not made where its making failed).
  for (int n = 1;; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    fs::remove_all(rescue);
    os::faults::Reset();
    os::faults::FailCall(n, EIO);
    const std::string path = os::WriteRescueFile(rescue.generic_string(), "CAR", Bytes(450, 2), 0);
    if (!os::faults::FailedCall()) {
      EXPECT_EQ(test::ReadFileBytes(path), Bytes(450, 2));
      break;
    }
    EXPECT_EQ(path, "");
    EXPECT_EQ(errno, EIO);
    EXPECT_TRUE(!fs::exists(rescue) || fs::is_empty(rescue));
  }
}

// The program's host calls from the moment the script asks, written by an exit procedure (the
// first registered, so the last to run) into "calls" of the run's folder.
void CountCallsFromHere() {
  os::faults::Reset();
  AddExitProc([] { std::ofstream("calls") << os::faults::CallCount(); });
}

// A new car, painted in three colours, then EXIT with the `n`th host call of saving failing
// with EIO (n = 0: none fails).
test::ScenarioResult SaveFailingAt(const fs::path& folder, int n, const std::string& dataHome) {
  test::ScenarioOptions options;
  options.captureErrors = true;
  return test::RunScenario(
      folder,
      [n, dataHome](pc::ScriptHost& s) {
        s.Enter().Keys("keep").Enter();
        s.Click(4 * 20 + 10, 469).Click(50, 50).Click(14 * 20 + 10, 469).Click(390, 130);
        s.Click(9 * 20 + 10, 469).Click(290, 290).Move(630, 400).Capture();
        s.Call([n, dataHome] {
          test::SetEnvironment("XDG_DATA_HOME", dataHome.c_str());
          test::SetEnvironment("LOCALAPPDATA", dataHome.c_str());  // Windows' own
          CountCallsFromHere();
          if (n > 0) os::faults::FailCall(n, EIO);
        });
        s.Click(619, 469);
      },
      options);
}

// The rescue folder in a data folder, as the program names it.
std::string RescueIn(const std::string& dataHome) {
#ifdef _WIN32
  return fs::path(dataHome).generic_string() + "/Quardovin/rescue";
#else
  return dataHome + "/quardovin/rescue";
#endif
}

const std::regex kReport(R"(Runtime error (\d{3}) at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n)");
const std::regex kKept(R"(quardovin: the drawing was kept in (.*/KEEP-\d{8}-\d{6}(-\d+)?\.mat)\n)");

TEST(FailedSave, KeepsTheDrawingAtEveryStepAndTheReportStaysAsItWas) {
  test::TempFolder folder;
  const std::string dataHome = test::DataHome().string();
  // A data home that cannot be made: a plain file stands where a folder must.
  test::WriteFileBytes(folder / "plain", {1});
  const std::string badDataHome = (folder / "plain" / "data").string();

  const test::ScenarioResult clean = SaveFailingAt(folder.path(), 0, dataHome);
  ASSERT_FALSE(clean.childCrashed);
  ASSERT_EQ(clean.exitCode, 0) << clean.output;
  EXPECT_EQ(clean.errors, "");
  ASSERT_EQ(clean.frames.size(), 1u);
  const Bytes drawing = test::ShownCar(clean.frames[0]);
  EXPECT_EQ(test::ReadFileBytes(folder / "cars" / "KEEP.mat"), drawing);
  const int calls = std::stoi(
      std::string(reinterpret_cast<const char*>(test::ReadFileBytes(folder / "calls").data()),
                  test::ReadFileBytes(folder / "calls").size()));
  ASSERT_GT(calls, 3);

  int reported = 0;
  for (int n = 1; n <= calls; ++n) {
    SCOPED_TRACE("host call " + std::to_string(n) + " of saving fails");
    fs::remove_all(folder / "cars");
    const test::ScenarioResult kept = SaveFailingAt(folder.path(), n, dataHome);
    ASSERT_FALSE(kept.childCrashed);
    std::smatch report;
    if (kept.exitCode == 0) {
      // Only a listing fails unseen: the folder is taken as named and the car is saved.
      EXPECT_EQ(kept.output, "");
      EXPECT_EQ(kept.errors, "");
      EXPECT_EQ(test::ReadFileBytes(folder / "cars" / "KEEP.mat"), drawing);
      continue;
    }
    ++reported;
    ASSERT_TRUE(std::regex_match(kept.output, report, kReport)) << kept.output;
    EXPECT_EQ(std::stoi(report[1]), kept.exitCode);
    EXPECT_FALSE(fs::exists(folder / "cars" / "KEEP.mat"));
    std::smatch line;
    ASSERT_TRUE(std::regex_match(kept.errors, line, kKept)) << kept.errors;
    const fs::path rescued = line[1].str();
    EXPECT_EQ(rescued.parent_path(), test::DataRescueFolder());
    EXPECT_EQ(test::ReadFileBytes(rescued), drawing);

    // Keeping it fails too: the same report and code, and the line says so.
    fs::remove_all(folder / "cars");
    const test::ScenarioResult lost = SaveFailingAt(folder.path(), n, badDataHome);
    ASSERT_FALSE(lost.childCrashed);
    EXPECT_EQ(lost.output, kept.output);
    EXPECT_EQ(lost.exitCode, kept.exitCode);
    EXPECT_EQ(lost.errors, "quardovin: keeping the drawing failed too (" + RescueIn(badDataHome) +
                               ": Not a directory)\n");
  }
  // Making the folder, creating, both writes, the flush, the close and the rename at least.
  EXPECT_GE(reported, 7);
}

}  // namespace
